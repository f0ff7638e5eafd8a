#include "platform/keychain/keychain.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::keychain {
namespace {

constexpr std::string_view kService = "tr.com.kalvex.test";

class KeychainOnGnomeKeyring : public testing::KeyringTest {
 protected:
  static std::string value_of(const Result<std::optional<SecretBuffer>>& got) {
    if (!got) return "<error: " + got.error().text + ">";
    return *got ? std::string((*got)->view()) : "<none>";
  }
  static testing::RunResult secret_tool(std::vector<std::string> args, std::string input = "") {
    auto result = testing::run(testing::secret_tool(), std::move(args),
                               {.env = bus_->environment(),
                                .input = to_bytes(input),
                                .timeout = std::chrono::seconds(30)});
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.value_or(testing::RunResult{});
  }

  const Keychain keychain_{std::string(kService), "Kalvex Test"};
};

TEST_F(KeychainOnGnomeKeyring, StoresReplacesReadsAndDeletesByAccount) {
  EXPECT_EQ(value_of(keychain_.get("never-stored")), "<none>");
  EXPECT_TRUE(keychain_.remove("never-stored").has_value());

  ASSERT_TRUE(keychain_.set("ayse@example.com", "first-token").has_value());
  ASSERT_TRUE(keychain_.set("ayse@example.com", "second-token").has_value());
  EXPECT_EQ(value_of(keychain_.get("ayse@example.com")), "second-token");

  // Letter case and the device suffix name other items.
  EXPECT_EQ(value_of(keychain_.get("Ayse@example.com")), "<none>");
  ASSERT_TRUE(keychain_.set("ayse@example.com::device", "device-token").has_value());
  ASSERT_TRUE(keychain_.remove("ayse@example.com").has_value());
  EXPECT_EQ(value_of(keychain_.get("ayse@example.com")), "<none>");
  EXPECT_EQ(value_of(keychain_.get("ayse@example.com::device")), "device-token");

  ASSERT_TRUE(keychain_.set("utf8", "şifre-ğüİ").has_value());
  EXPECT_EQ(value_of(keychain_.get("utf8")), "şifre-ğüİ");
}

TEST_F(KeychainOnGnomeKeyring, ItemsCarryTheServiceTheAccountAndALabelNamingBoth) {
  ASSERT_TRUE(keychain_.set("mehmet@example.com", "refresh-1").has_value());
  const auto found = secret_tool({"search", "--all", "account", "mehmet@example.com"});
  const std::string text = found.out + found.err;
  for (const std::string_view line :
       {"label = Kalvex Test: mehmet@example.com", "secret = refresh-1",
        "attribute.service = tr.com.kalvex.test", "schema = tr.com.kalvex.test"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }

  // Another service's item of the same account is not ours.
  secret_tool({"store", "--label=other", "service", "other.app", "account", "shared"}, "theirs");
  EXPECT_EQ(value_of(keychain_.get("shared")), "<none>");
}

TEST_F(KeychainOnGnomeKeyring, ASecretThatIsNotUtf8IsAnError) {
  secret_tool({"store", "--label=bad", "xdg:schema", std::string(kService), "service",
               std::string(kService), "account", "binary"},
              "\xff\xfe not text");
  const auto got = keychain_.get("binary");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind, ErrorKind::NotText);
  EXPECT_EQ(got.error().text.find("not text"), std::string::npos);
}

}  // namespace
}  // namespace kalvex::keychain
