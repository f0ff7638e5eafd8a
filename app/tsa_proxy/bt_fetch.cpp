/*
 * Fetches a signature timestamp for some data through the proxy. fetch_bt_tsr hashes the data,
 * posts the digest, parses the answer and checks that the token binds; fetch_with_token_refresh
 * puts a token source around it and allows a second try. An answered request that is refused is
 * logged at one place, an unreachable proxy at another.
 */
#include "app/tsa_proxy/bt_fetch.hpp"

#include "app/tsa_config/reply_check.hpp"
#include "app/tsa_proxy/proxy_exchange.hpp"
#include "app/tsa_proxy/reply_parser.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/log/log.hpp"

namespace kalvex::tsa_proxy {
namespace {

constexpr log::Logger kLog{"tsa_proxy"};

// Only the token's length is logged, not its text; the body is cut to a prefix and quoted.
void log_refusal(int status, std::string_view code, const SecretBuffer& token,
                 std::string_view body) {
  kLog.warn("rfc3161 proxy reddetti: http={} kod={} anahtar_uzunluk={} gövde={}", status, code,
            token.size(), text::debug_quoted(utf8::prefix(body, 200)));
}

}  // namespace

std::expected<Bytes, BtFetchError> fetch_bt_tsr(const auth::ServiceAddress& service,
                                                const SecretBuffer& access_token, ByteView data) {
  const auto client = proxy_client(service);
  if (!client) return std::unexpected(BtFetchError::make(kUnavailable, kClientNotBuiltTr));
  const auto digest = crypto::sha256(data);
  const auto response = post_digest(*client, service, access_token, digest);
  if (!response) {
    kLog.warn("rfc3161 proxy unreachable: {}", response.error().text);
    return std::unexpected(BtFetchError::make(kUnavailable, kUnreachableTr));
  }
  const std::string body = lossy_body(*response);
  auto tsr = parse_rfc3161_response(static_cast<std::uint16_t>(response->status), body);
  if (tsr && !tsa_config::reply_binds(*tsr, digest)) {
    // Replacing the success with an error here lets the mismatch reach the same log line as a
    // parser's refusal.
    tsr = std::unexpected(BtFetchError::make(kMalformed, tsa_config::kReplyNotBinding));
  }
  if (!tsr) log_refusal(response->status, tsr.error().code, access_token, body);
  return tsr;
}

std::expected<Bytes, BtFetchError> fetch_with_token_refresh(TsaTokenSource& tokens,
                                                            const auth::ServiceAddress& service,
                                                            ByteView data) {
  const auto token = tokens.access_token();
  if (!token) return std::unexpected(BtFetchError::make(kUnauthorized, kUnauthorizedTr));
  auto first = fetch_bt_tsr(service, *token, data);
  // A 403 whose body is an HTML page arrives as TSA_BLOCKED, so it does not use up a refresh.
  if (first || first.error().code != kUnauthorized) return first;
  const auto fresh = tokens.refresh_access_token();
  // Without a new token the first refusal stands, and the caller sees TSA_UNAUTHORIZED.
  if (!fresh) return first;
  kLog.info("B-T proxy: access token reddedildi — oturum tazelendi, bir kez yeniden deneniyor");
  // The second result is final, whatever it is, so one call sends at most two timestamp requests.
  return fetch_bt_tsr(service, *fresh, data);
}

}  // namespace kalvex::tsa_proxy
