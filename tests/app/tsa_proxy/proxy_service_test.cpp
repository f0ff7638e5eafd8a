// The proxy clients against the fake account service's timestamp proxy,
// which answers with `openssl ts -reply`.
#include <gtest/gtest.h>

#include "app/tsa_config/reply_check.hpp"
#include "app/tsa_proxy/archive_proxy.hpp"
#include "app/tsa_proxy/bt_fetch.hpp"
#include "app/tsa_proxy/reply_parser.hpp"
#include "base/base64.hpp"
#include "base/hex.hpp"
#include "core/tsp/tsa.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/captured_log.hpp"

namespace kalvex::testing {
namespace {

using tsa_proxy::fetch_bt_tsr;

const Bytes kData = to_bytes("signature value bytes");

SecretBuffer secret(std::string_view text) { return SecretBuffer(as_bytes(text)); }

class ProxyService : public AccountServiceTest {
 protected:
  auth::ServiceAddress service(std::string_view suffix = "") const {
    return {fake_->base_url() + std::string(suffix), fake_->ca_file()};
  }
  std::string token() const { return fake_->access_token_for("ali@example.com"); }
  int proxy_requests() const { return fake_->count("/api/v2/auth/rfc3161"); }
};

// Hands out the tokens it was given and counts the calls.
struct ScriptedTokens : tsa_proxy::TsaTokenSource {
  std::optional<std::string> current, refreshed;
  int refreshes = 0;
  std::optional<SecretBuffer> access_token() override {
    if (!current) return std::nullopt;
    return secret(*current);
  }
  std::optional<SecretBuffer> refresh_access_token() override {
    ++refreshes;
    if (!refreshed) return std::nullopt;
    return secret(*refreshed);
  }
};

TEST_F(ProxyService, SendsTheDigestWithTheBearerAndGetsABindingGrantedResponse) {
  const std::string access = token();
  for (const std::string_view suffix : {"", "/", "///"}) {
    ASSERT_TRUE(fake_->peer().clear_requests());
    const auto tsr = fetch_bt_tsr(service(suffix), secret(access), kData);
    ASSERT_TRUE(tsr) << tsr.error().message_tr << "\n" << fake_->peer().log();
    const auto digest = crypto::sha256(kData);
    EXPECT_TRUE(tsa_config::reply_binds(*tsr, digest));
    EXPECT_EQ(Bytes(tsr->begin() + 4, tsr->begin() + 9), (Bytes{0x30, 0x03, 0x02, 0x01, 0x00}));
    const auto requests = fake_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/v2/auth/rfc3161");
    EXPECT_EQ(requests[0].headers.at("authorization"), "Bearer " + access);
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "kalvex-vivu-vevar/0.3.2");
    EXPECT_EQ(as_text(requests[0].body), R"({"hash":")" + hex::encode(digest) + R"("})");
  }
}

TEST_F(ProxyService, ABareTokenAndAWholeResponseOfStatusOneGiveTheSameBytes) {
  fake_->set_rfc3161_mode("response");
  const auto first = fetch_bt_tsr(service(), secret(token()), kData);
  ASSERT_TRUE(first) << first.error().message_tr;
  const Bytes token_der = tsp::parse_tsr(*first).value();
  ASSERT_GT(token_der.size(), 300u);
  EXPECT_EQ((*first)[1], 0x82);  // long-form length

  static constexpr std::uint8_t kStatus1[] = {0x30, 0x03, 0x02, 0x01, 0x01};
  const Bytes with_mods = asn1::sequence({ByteView(kStatus1), token_der});
  const auto body = [](ByteView der) {
    return R"({"data":{"timestamp_token_base64":")" + base64::encode(der) + R"(","x":1},"y":2})";
  };
  const auto from_token = tsa_proxy::parse_rfc3161_response(200, body(token_der));
  const auto from_response = tsa_proxy::parse_rfc3161_response(200, body(with_mods));
  ASSERT_TRUE(from_token && from_response);
  EXPECT_EQ(*from_token, *first);
  EXPECT_EQ(*from_response, *first);

  for (const auto& [mode, ok] : {std::pair{"token", true}, std::pair{"response-status-1", true},
                                 std::pair{"response-status-2", false}}) {
    fake_->set_rfc3161_mode(mode);
    const auto tsr = fetch_bt_tsr(service(), secret(token()), kData);
    EXPECT_EQ(tsr.has_value(), ok) << mode;
    if (!tsr) {
      EXPECT_EQ(tsr.error().code, "TSA_MALFORMED") << mode;
    }
  }
}

TEST_F(ProxyService, ATokenOverOtherDataIsRefused) {
  fake_->set_rfc3161_mode("other-digest");
  const auto tsr = fetch_bt_tsr(service(), secret(token()), kData);
  ASSERT_FALSE(tsr);
  EXPECT_EQ(tsr.error().code, "TSA_MALFORMED");
  EXPECT_EQ(tsr.error().message_tr,
            "Zaman damgası yanıtı doğrulanamadı: gönderilen özete ait değil veya imzası geçersiz.");
}

TEST_F(ProxyService, RefusalsAreLoggedWithTheTokensLengthNeverTheToken) {
  CapturedLog log;
  const std::string access = token();
  fake_->force({{"path", "/api/v2/auth/rfc3161"},
                {"status", 502},
                {"body", "  <HTML><body>" + std::string(300, 'x') + "</body></HTML>"},
                {"content_type", "text/html"}});
  const auto blocked = fetch_bt_tsr(service(), secret(access), kData);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code, "TSA_BLOCKED");
  const auto unauthorized = fetch_bt_tsr(service(), secret("not-a-token"), kData);
  ASSERT_FALSE(unauthorized);
  EXPECT_EQ(unauthorized.error().code, "TSA_UNAUTHORIZED");

  const auto lines = log.messages(log::Level::Warn, "rfc3161 proxy reddetti");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "rfc3161 proxy reddetti: http=502 kod=TSA_BLOCKED anahtar_uzunluk=" +
                          std::to_string(access.size()) + " gövde=\"  <HTML><body>" +
                          std::string(186, 'x') + "\"");
  EXPECT_NE(lines[1].find("http=401 kod=TSA_UNAUTHORIZED anahtar_uzunluk=11 "), std::string::npos);
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.message.find(access), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("not-a-token"), std::string::npos) << line.message;
  }
}

TEST_F(ProxyService, AnUnreachableProxyIsUnavailable) {
  CapturedLog log;
  const auto tsr = fetch_bt_tsr({"https://127.0.0.1:1", std::nullopt}, secret("t"), kData);
  ASSERT_FALSE(tsr);
  EXPECT_EQ(tsr.error().code, "TSA_UNAVAILABLE");
  EXPECT_EQ(tsr.error().message_tr, "Zaman damgası sunucusuna ulaşılamadı.");
  EXPECT_EQ(log.messages(log::Level::Warn, "rfc3161 proxy unreachable: ").size(), 1u);
}

TEST_F(ProxyService, OneRefreshAndOneRetryAtMost) {
  const std::string good = token();
  struct Case {
    std::optional<std::string> current, refreshed;
    bool ok;
    int requests, refreshes;
  };
  const Case cases[] = {
      {std::nullopt, good, false, 0, 0},  // nobody signed in: nothing is sent
      {good, std::nullopt, true, 1, 0},  {"expired", std::nullopt, false, 1, 1},
      {"expired", good, true, 2, 1},     {"expired", "also-expired", false, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current.value_or("none") + " then " + c.refreshed.value_or("none"));
    ASSERT_TRUE(fake_->peer().clear_requests());
    ScriptedTokens tokens;
    tokens.current = c.current;
    tokens.refreshed = c.refreshed;
    const auto tsr = tsa_proxy::fetch_with_token_refresh(tokens, service(), kData);
    EXPECT_EQ(tsr.has_value(), c.ok);
    if (!tsr) {
      EXPECT_EQ(tsr.error().code, "TSA_UNAUTHORIZED");
      EXPECT_EQ(tsr.error().message_tr, "Oturum doğrulanamadı.");
    }
    EXPECT_EQ(proxy_requests(), c.requests);
    EXPECT_EQ(tokens.refreshes, c.refreshes);
  }
}

TEST_F(ProxyService, TheArchiveClientSendsTheRequestsDigestUnchanged) {
  const auto digest = crypto::sha256(to_bytes("the document's byte ranges"));
  const Bytes tsq = tsp::build_tsq(digest).value();
  tsa_proxy::KalvexProxyArchiveTsa archive(service("/"), secret(token()));
  const auto tsr = archive.request_timestamp(tsq);
  ASSERT_TRUE(tsr) << tsp::display(tsr.error());
  EXPECT_TRUE(tsa_config::reply_binds(*tsr, digest));
  const auto requests = fake_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(as_text(requests.back().body), R"({"hash":")" + hex::encode(digest) + R"("})");

  tsa_proxy::KalvexProxyArchiveTsa refused(service(), secret("expired"));
  const auto unauthorized = refused.request_timestamp(tsq);
  ASSERT_FALSE(unauthorized);
  EXPECT_EQ(tsp::diagnostic(unauthorized.error()), "Transport(\"archive TSA_UNAUTHORIZED\")");
}

}  // namespace
}  // namespace kalvex::testing
