#include "app/tsa_proxy/reply_parser.hpp"

#include <gtest/gtest.h>

#include "app/tsa_proxy/archive_proxy.hpp"
#include "app/tsa_proxy/proxy_exchange.hpp"
#include "base/base64.hpp"

namespace kalvex::testing {
namespace {

using tsa_proxy::parse_rfc3161_response;

constexpr const char* kUnreadable = "Zaman damgası yanıtı çözümlenemedi. Lütfen tekrar deneyin.";
constexpr const char* kBlocked = "Zaman damgası isteği ağ güvenlik denetimine takıldı.";
constexpr const char* kUnreachable = "Zaman damgası sunucusuna ulaşılamadı.";

std::string token_body(std::string_view base64) {
  return std::string(R"({"data":{"timestamp_token_base64":")") + std::string(base64) + "\"}}";
}

TEST(ProxyReplyParser, RefusalsAreCodedByHtmlFirstThenStatus) {
  struct Case {
    std::uint16_t status;
    std::string body;
    std::string_view code;
    std::string message;
  };
  const Case cases[] = {
      {502, "  <HTML><body>blocked</body></HTML>", "TSA_BLOCKED", kBlocked},
      {401, "<!DOCTYPE HTML PUBLIC>", "TSA_BLOCKED", kBlocked},
      {201, "\n\t<html>", "TSA_BLOCKED", kBlocked},
      {429, "<html", "TSA_BLOCKED", kBlocked},  // 5 bytes are tested for "<html"
      {429, "<htm>", "TSA_RATE_LIMITED", "Çok sık zaman damgası istendi; birazdan tekrar deneyin."},
      {502, "<htm", "TSA_UNAVAILABLE", kUnreachable},           // 4 bytes: never HTML
      {502, "<!doctype htm", "TSA_UNAVAILABLE", kUnreachable},  // 13 bytes, no "<html"
      {502, std::string(200, ' ') + "<html>", "TSA_BLOCKED", kBlocked},
      {502, "x" + std::string(199, ' ') + "<html>", "TSA_UNAVAILABLE", kUnreachable},
      {401, R"({"error":"SESSION_EXPIRED"})", "TSA_UNAUTHORIZED", "Oturum doğrulanamadı."},
      {403, "", "TSA_UNAUTHORIZED", "Oturum doğrulanamadı."},
      {402, "", "TSA_UNAVAILABLE", kUnreachable},
      {500, "{}", "TSA_UNAVAILABLE", kUnreachable},
      {301, "", "TSA_UNAVAILABLE", kUnreachable},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_rfc3161_response(c.status, c.body);
    ASSERT_FALSE(parsed) << c.status << " " << c.body;
    EXPECT_EQ(parsed.error().code, c.code) << c.status << " " << c.body;
    EXPECT_EQ(parsed.error().message_tr, c.message) << c.status << " " << c.body;
  }
}

TEST(ProxyReplyParser, UnusableSuccessBodiesAreMalformed) {
  const std::string integer_inside = base64::encode(Bytes{0x30, 0x02, 0x02, 0x00});
  struct Case {
    std::string body;
    std::string message;
  };
  const Case cases[] = {
      {"not json", kUnreadable},
      {R"({"timestamp_token_base64":"MAA="})", kUnreadable},
      {R"({"data":{}})", kUnreadable},
      {R"({"data":{"timestamp_token_base64":5}})", kUnreadable},
      {R"({"data":"MAA="})", kUnreadable},
      {R"({"data":{"timestamp_token_base64":"MAA=","timestamp_token_base64":"MAA="}})",
       kUnreadable},
      {token_body("MAA"), kUnreadable},  // no canonical padding
      {token_body("!!!!"), kUnreadable},
      {token_body(""), "Zaman damgası yanıtı boş döndü. Lütfen tekrar deneyin."},
      {token_body("BQA="), kUnreadable},          // NULL, not a SEQUENCE
      {token_body("MAA="), kUnreadable},          // an empty SEQUENCE
      {token_body(integer_inside), kUnreadable},  // first child an INTEGER
      {token_body(base64::encode(Bytes{0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x02})),
       kUnreadable},  // a rejected TimeStampResp
      {token_body(base64::encode(Bytes{0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x00})),
       kUnreadable},  // granted without a token
  };
  for (const auto& c : cases) {
    const auto parsed = parse_rfc3161_response(200, c.body);
    ASSERT_FALSE(parsed) << c.body;
    EXPECT_EQ(parsed.error().code, "TSA_MALFORMED") << c.body;
    EXPECT_EQ(parsed.error().message_tr, c.message) << c.body;
  }
}

TEST(ProxyReplyParser, ABareContentInfoIsWrappedAsAGrantedResponse) {
  // A SEQUENCE whose first element is an OID counts as the token as it is.
  const Bytes token = {0x30, 0x03, 0x06, 0x01, 0x2a};
  const auto parsed = parse_rfc3161_response(200, token_body(base64::encode(token)) + "  ");
  ASSERT_TRUE(parsed) << parsed.error().message_tr;
  EXPECT_EQ(*parsed,
            (Bytes{0x30, 0x0a, 0x30, 0x03, 0x02, 0x01, 0x00, 0x30, 0x03, 0x06, 0x01, 0x2a}));
}

TEST(ProxyUrl, TrailingSlashesOfTheBaseChangeNothing) {
  for (const std::string_view base :
       {"https://api.example", "https://api.example/", "https://api.example///"}) {
    EXPECT_EQ(tsa_proxy::proxy_url(base), "https://api.example/api/v2/auth/rfc3161") << base;
  }
}

TEST(ArchiveProxy, RefusesARequestWithoutAnImprintBeforeSendingAnything) {
  struct Case {
    Bytes request;
    std::string text;
  };
  const Case cases[] = {
      {{}, "TSQ outer TLV"},
      {{0x04, 0x00}, "TSQ not a SEQUENCE"},
      {{0x30, 0x00}, "TSQ version TLV"},
      {{0x30, 0x02, 0x04, 0x00}, "TSQ version not an INTEGER"},
      {{0x30, 0x03, 0x02, 0x01, 0x01}, "messageImprint TLV"},
      {{0x30, 0x05, 0x02, 0x01, 0x01, 0x04, 0x00}, "messageImprint not a SEQUENCE"},
      {{0x30, 0x05, 0x02, 0x01, 0x01, 0x30, 0x00}, "hashAlgorithm TLV"},
      {{0x30, 0x07, 0x02, 0x01, 0x01, 0x30, 0x02, 0x04, 0x00}, "hashAlgorithm not a SEQUENCE"},
      {{0x30, 0x07, 0x02, 0x01, 0x01, 0x30, 0x02, 0x30, 0x00}, "hashedMessage TLV"},
      {{0x30, 0x09, 0x02, 0x01, 0x01, 0x30, 0x04, 0x30, 0x00, 0x02, 0x00},
       "hashedMessage not an OCTET STRING"},
  };
  // A base nobody listens on: nothing may be sent for these.
  tsa_proxy::KalvexProxyArchiveTsa archive({"https://127.0.0.1:1", std::nullopt},
                                           SecretBuffer(as_bytes("token")));
  for (const auto& c : cases) {
    const auto reply = archive.request_timestamp(c.request);
    ASSERT_FALSE(reply) << c.text;
    EXPECT_EQ(tsp::diagnostic(reply.error()), "Malformed(\"" + c.text + "\")");
  }
}

}  // namespace
}  // namespace kalvex::testing
