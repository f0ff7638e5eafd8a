// The connection test against the loopback timestamp authority
// (openssl ts -reply), over plain HTTP and over TLS with the test PKI.
#include "app/commands/tsa/test_connection.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/hex.hpp"
#include "tests/support/pki_peers.hpp"
#include "tests/support/silent_listener.hpp"

namespace kalvex::testing {
namespace {

using Json = shell::Json;

constexpr const char* kOk = "Bağlantı başarılı. Zaman damgası sunucusu geçerli bir yanıt verdi.";
constexpr const char* kUnreachable = "Zaman damgası sunucusuna ulaşılamadı.";
constexpr const char* kAuthFailed =
    "Zaman damgası sunucusu kimlik bilgilerini reddetti. Kullanıcı adı/parolayı kontrol edin.";
constexpr const char* kUnreadable = "Zaman damgası yanıtı çözümlenemedi.";

Json result(bool ok, std::string_view message, std::optional<std::string_view> code) {
  Json expected = Json::object();
  expected["ok"] = ok;
  expected["message_tr"] = message;
  expected["code"] = code ? Json(*code) : Json(nullptr);
  return expected;
}

Json test_connection(std::string_view url, std::optional<std::string> user = std::nullopt,
                     std::optional<std::string> password = std::nullopt,
                     const tsa_direct::DirectSettings& settings = {}) {
  std::optional<SecretBuffer> secret;
  if (password) secret = SecretBuffer(as_bytes(*password));
  return commands::tsa::tsa_test_connection(url, user, std::move(secret), settings);
}

class ConnectionTest : public PkiPeersTest {
 protected:
  void SetUp() override {
    PkiPeersTest::SetUp();
    ASSERT_TRUE(peers_->tsa().clear_requests());
  }
  std::vector<RecordedRequest> requests() const { return peers_->tsa().requests().value(); }
};

TEST_F(ConnectionTest, EachOutcomeOfTheExchangeHasItsCodeAndText) {
  struct Case {
    std::string path;
    Json expected;
  };
  const Case cases[] = {
      {"", result(true, kOk, std::nullopt)},
      {"granted-with-mods", result(true, kOk, std::nullopt)},
      {"status-204", result(false, kUnreadable, "TSA_MALFORMED")},
      {"status-401", result(false, kAuthFailed, "TSA_AUTH_FAILED")},
      {"status-403", result(false, kAuthFailed, "TSA_AUTH_FAILED")},
      {"status-429",
       result(false, "Zaman damgası sunucusu çok sık istek aldı. Birazdan tekrar deneyin.",
              "TSA_RATE_LIMITED")},
      {"status-500", result(false, kUnreachable, "TSA_UNAVAILABLE")},
      {"redirect-302/", result(false, kUnreachable, "TSA_UNAVAILABLE")},
      {"reject", result(false, "Zaman damgası sunucusu isteği reddetti.", "TSA_REJECTED")},
      {"no-token", result(false, kUnreadable, "TSA_MALFORMED")},
      {"garbage", result(false, kUnreadable, "TSA_MALFORMED")},
      {"truncate", result(false, "Zaman damgası yanıtı okunamadı.", "TSA_MALFORMED")},
      {"other-digest",
       result(false,
              "Zaman damgası yanıtı doğrulanamadı: gönderilen özete ait değil veya imzası "
              "geçersiz.",
              "TSA_MALFORMED")},
      {"close", result(false, kUnreachable, "TSA_UNAVAILABLE")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test_connection(peers_->tsa_url(c.path)), c.expected) << c.path;
  }
  // One request each: nothing was retried and the redirect was not followed.
  EXPECT_EQ(requests().size(), std::size(cases));
}

TEST_F(ConnectionTest, SendsTheTrimmedUrlWithContentTypeOnly) {
  const std::string url = "  HTTP://127.0.0.1:" + std::to_string(peers_->tsa().port()) + "/x \t";
  EXPECT_EQ(test_connection(url), result(true, kOk, std::nullopt));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].path, "/x");
  EXPECT_EQ(sent[0].headers.at("content-type"), "application/timestamp-query");
  for (const char* absent : {"authorization", "user-agent", "accept"}) {
    EXPECT_FALSE(sent[0].headers.contains(absent)) << absent;
  }
  // The imprint is SHA-256 of the fixed test text.
  EXPECT_NE(hex::encode(sent[0].body)
                .find("7535140e383d05ba15fbb999d0131839ffd94326d386fcf5488d7158761547f5"),
            std::string::npos);
}

TEST_F(ConnectionTest, ABadUrlOrAPasswordForPlainHttpSendsNothing) {
  const std::string plain = peers_->tsa_url();
  struct Case {
    std::string url;
    std::optional<std::string> user;
    const char* message;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1/", std::nullopt,
       "Geçersiz zaman damgası adresi. http:// veya https:// ile başlamalı."},
      {"http://ali:parola@127.0.0.1/", std::nullopt,
       "Geçersiz zaman damgası adresi. http:// veya https:// ile başlamalı."},
      {"", std::nullopt, "Geçersiz zaman damgası adresi. http:// veya https:// ile başlamalı."},
      {plain, " ali ", "Kullanıcı adı ve parola yalnızca https:// adreslerine gönderilir."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(test_connection(c.url, c.user, "parola"), result(false, c.message, "TSA_BAD_URL"))
        << c.url;
  }
  EXPECT_TRUE(requests().empty());
  // A blank user name is no credential: the password is ignored.
  EXPECT_EQ(test_connection(plain, " \t", "parola"), result(true, kOk, std::nullopt));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].headers.contains("authorization"));
}

TEST_F(ConnectionTest, OverTlsTheCredentialTravelsAsBasicAuthentication) {
  const auto identity = peers_->server_identity();
  auto tls = Peer::start(
      {.script = "tsa_front.py",
       .args = {"--pki", peers_->pki_dir().string(), "--work", peers_->scratch("tls-tsa").string()},
       .log_file = peers_->scratch("tls-tsa") / "peer.log",
       .tls = identity});
  ASSERT_TRUE(tls) << tls.error();
  const tsa_direct::DirectSettings trusting{identity.ca_file};
  const auto basic_path = [](std::string_view pair) {
    return "/basic/" + hex::encode(as_bytes(pair));
  };

  EXPECT_EQ(test_connection(tls->url(basic_path(" ali : x")), " ali ", " x", trusting),
            result(true, kOk, std::nullopt));
  EXPECT_EQ(test_connection(tls->url(basic_path("ali:")), "ali", std::nullopt, trusting),
            result(true, kOk, std::nullopt));
  EXPECT_EQ(
      test_connection(tls->url(basic_path("ali:parola")), std::nullopt, std::nullopt, trusting),
      result(false, kAuthFailed, "TSA_AUTH_FAILED"));
  EXPECT_EQ(test_connection(tls->url(basic_path("ali:parola")), "ali", "yanlış", trusting),
            result(false, kAuthFailed, "TSA_AUTH_FAILED"));
  const auto sent = tls->requests().value();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].headers.at("authorization"), "Basic " + base64::encode(as_bytes(" ali : x")));
  EXPECT_EQ(sent[1].headers.at("authorization"), "Basic YWxpOg==");
  EXPECT_FALSE(sent[2].headers.contains("authorization"));

  // The system's roots do not know the test CA: no exchange.
  EXPECT_EQ(test_connection(tls->url()), result(false, kUnreachable, "TSA_UNAVAILABLE"));
}

TEST(ConnectionTimeout, AListenerThatNeverAnswersEndsAfterTwentySeconds) {
  const SilentListener silent;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(test_connection("http://127.0.0.1:" + std::to_string(silent.port()) + "/"),
            result(false, kUnreachable, "TSA_UNAVAILABLE"));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::seconds(19));
  EXPECT_LT(took, std::chrono::seconds(40));
}

}  // namespace
}  // namespace kalvex::testing
