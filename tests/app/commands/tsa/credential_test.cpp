// Stored authority credentials in gnome-keyring on a private session bus.
#include "app/tsa_credential/credential.hpp"

#include <gtest/gtest.h>

#include "app/auth/startup.hpp"
#include "app/commands/timestamp/archive_choice.hpp"
#include "app/commands/tsa/credential_commands.hpp"
#include "base/base64.hpp"
#include "tests/app/dispatch/headless_app.hpp"
#include "tests/support/session_bus.hpp"

namespace kalvex::testing {
namespace {

using commands::tsa::tsa_clear_custom_credential;
using commands::tsa::tsa_set_custom_credential;
using tsa_credential::load_credential;

constexpr std::string_view kUrl = "https://tsa.example/tsr";

SecretBuffer secret(std::string_view text) { return SecretBuffer(as_bytes(text)); }

class StoredCredentials : public KeyringTest {
 protected:
  void TearDown() override { (void)store_->delete_refresh(tsa_credential::cred_account(kUrl)); }

  // The user name and password stored for `url`, "none", or "error: ...".
  std::string loaded(std::string_view url) const {
    const auto got = load_credential(*store_, url);
    if (!got) return "error: " + got.error();
    if (!*got) return "none";
    return (*got)->username + "/" + std::string((*got)->password.view());
  }

  std::unique_ptr<auth::KeyringStore> store_ = auth::keyring_store();
};

TEST_F(StoredCredentials, OneItemPerTrimmedUrlReplacedByTheNextStore) {
  ASSERT_TRUE(tsa_set_custom_credential(*store_, kUrl, "ali", secret("eski")));
  ASSERT_TRUE(
      tsa_set_custom_credential(*store_, " https://tsa.example/tsr\t", " ali ", secret("")));
  EXPECT_EQ(loaded("\n https://tsa.example/tsr  "), " ali /");
  EXPECT_EQ(loaded("HTTPS://tsa.example/tsr"), "none");
  EXPECT_EQ(loaded("https://TSA.example/tsr"), "none");
  EXPECT_EQ(loaded("https://tsa.example/tsr/"), "none");

  // The item holds the compact record, escaped, under "tsa-cred:<url>".
  ASSERT_TRUE(tsa_set_custom_credential(*store_, kUrl, "a\"b:c", secret("p\\ä\n")));
  const auto raw = store_->load_refresh("tsa-cred:https://tsa.example/tsr");
  ASSERT_TRUE(raw && *raw);
  EXPECT_EQ((*raw)->view(), R"({"u":"a\"b:c","p":"p\\ä\n"})");
  EXPECT_EQ(loaded(kUrl), "a\"b:c/p\\ä\n");
}

TEST_F(StoredCredentials, PasswordsAreStoredForHttpsAuthoritiesOnly) {
  for (const std::string_view url : {"http://tsa.example/tsr", "tsa.example", "ftp://tsa.example",
                                     " http://tsa.example/https://"}) {
    const auto refused = tsa_set_custom_credential(*store_, url, "ali", secret("parola"));
    ASSERT_FALSE(refused) << url;
    EXPECT_EQ(refused.error(),
              "Kimlik bilgileri yalnızca https:// adresli zaman damgası sunucuları için "
              "saklanabilir.");
    EXPECT_EQ(loaded(url), "none") << url;
  }
  EXPECT_TRUE(tsa_set_custom_credential(*store_, "  HTTPS://tsa.example/tsr", "ali", secret("p")));
  EXPECT_EQ(loaded("HTTPS://tsa.example/tsr"), "ali/p");
  EXPECT_TRUE(tsa_clear_custom_credential(*store_, "HTTPS://tsa.example/tsr"));
}

TEST_F(StoredCredentials, ClearingSucceedsAlsoWithoutAnItem) {
  ASSERT_TRUE(tsa_set_custom_credential(*store_, kUrl, "ali", secret("p")));
  EXPECT_TRUE(tsa_clear_custom_credential(*store_, " https://tsa.example/tsr "));
  EXPECT_EQ(loaded(kUrl), "none");
  EXPECT_TRUE(tsa_clear_custom_credential(*store_, kUrl));
}

TEST_F(StoredCredentials, AnUnreadableRecordLoadsAsNoneAndStays) {
  const std::string account = tsa_credential::cred_account(kUrl);
  for (const std::string_view record :
       {R"({"u":"ali"})", R"({"p":"x"})", R"({"u":"ali","p":1})", R"({"u":"a","p":"x","p":"y"})",
        "not json", R"(["ali","x"])"}) {
    ASSERT_TRUE(store_->store_refresh(account, secret(record)));
    EXPECT_EQ(loaded(kUrl), "none") << record;
    const auto raw = store_->load_refresh(account);
    ASSERT_TRUE(raw && *raw);
    EXPECT_EQ((*raw)->view(), record);
  }
  ASSERT_TRUE(store_->store_refresh(account, secret(R"({"x":1,"p":"s","u":"ali"})")));
  EXPECT_EQ(loaded(kUrl), "ali/s");
}

TEST_F(StoredCredentials, CommandRowsReadTheirArgumentsAndAnswerNull) {
  HeadlessApp app;
  EXPECT_EQ(app.call("tsa_set_custom_credential",
                     {{"url", std::string(kUrl)}, {"username", "ali"}, {"password", "p"}}),
            HeadlessApp::Json({{"ok", nullptr}}));
  EXPECT_EQ(loaded(kUrl), "ali/p");
  EXPECT_EQ(app.call("tsa_clear_custom_credential", {{"url", std::string(kUrl)}}),
            HeadlessApp::Json({{"ok", nullptr}}));
  EXPECT_EQ(loaded(kUrl), "none");
}

TEST_F(StoredCredentials, TheArchiveAtTheSignatureAuthorityCarriesItsCredential) {
  ASSERT_TRUE(tsa_set_custom_credential(*store_, kUrl, "ali", secret("p")));
  const commands::timestamp::TimestampSource source =
      commands::timestamp::DirectTsa{std::string(kUrl), true};
  const auto archive = commands::timestamp::direct_archive(" https://tsa.example/tsr\n", source);
  ASSERT_TRUE(archive.credential);
  EXPECT_EQ(archive.credential->username, "ali");
  EXPECT_EQ(archive.credential->password.view(), "p");
  EXPECT_FALSE(commands::timestamp::direct_archive("https://tsa.example/tsr/", source).credential);
}

TEST(BasicAuthValue, EncodesUserColonPasswordAsTheyAre) {
  struct Case {
    std::string_view user, password, pair;
  };
  const Case cases[] = {
      {"ali", "parola", "ali:parola"},
      {"ali", "", "ali:"},
      {" a:b ", "p:q", " a:b :p:q"},
      {"ğüş", "ı", "ğüş:ı"},
  };
  for (const auto& c : cases) {
    const tsa_credential::TsaCredential credential{std::string(c.user), secret(c.password)};
    EXPECT_EQ(credential.basic_auth_value().view(), "Basic " + base64::encode(as_bytes(c.pair)));
  }
  const tsa_credential::TsaCredential empty_password{"ali", secret("")};
  EXPECT_EQ(empty_password.basic_auth_value().view(), "Basic YWxpOg==");
}

}  // namespace
}  // namespace kalvex::testing
