/*
 * Turns the proxy's HTTP status and JSON body into a granted TimeStampResp or a coded refusal. A
 * status other than 200 goes to refusal; otherwise token_bytes unpacks the JSON and Base64,
 * token_of finds the token in those bytes, and parse_rfc3161_response puts it behind a new status.
 * The digest inside the token is not compared here, so callers do that themselves.
 */
#include "app/tsa_proxy/reply_parser.hpp"

#include <algorithm>

#include "base/base64.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "core/tsp/tsa.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::tsa_proxy {
namespace {

constexpr std::string_view kUnreadableTr =
    "Zaman damgası yanıtı çözümlenemedi. Lütfen tekrar deneyin.";

std::unexpected<BtFetchError> fail(std::string_view code, std::string_view message) {
  return std::unexpected(BtFetchError::make(code, message));
}

bool is_html_page(std::string_view body) {
  // For a blank body find_first_not_of returns npos; min caps it at the size, so substr gives an
  // empty view instead of throwing.
  body = body.substr(std::min(body.size(), body.find_first_not_of(text::kAsciiSpace)));
  // "<html" has five characters, so nothing this short can match.
  if (body.size() <= 4) return false;
  std::string head(body.substr(0, 200));
  std::ranges::transform(head, head.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

std::expected<Bytes, BtFetchError> refusal(std::uint16_t status, std::string_view body) {
  // Comes before the status because a filter's page may arrive as a 403, which would otherwise be
  // reported as a refused session.
  if (is_html_page(body)) {
    return fail(kBlocked, "Zaman damgası isteği ağ güvenlik denetimine takıldı.");
  }
  if (status == 401 || status == 403) return fail(kUnauthorized, kUnauthorizedTr);
  if (status == 429) {
    return fail(kRateLimited, "Çok sık zaman damgası istendi; birazdan tekrar deneyin.");
  }
  return fail(kUnavailable, kUnreachableTr);
}

// No value stands for bad JSON, a wrong shape or bad Base64 alike. Bytes that decode to nothing
// are still a value and get their own message in parse_rfc3161_response.
std::optional<Bytes> token_bytes(std::string_view body) {
  const auto reply = json::parse_strict(body);
  if (!reply || !reply->is_object()) return std::nullopt;
  const auto data = json::get_object(*reply, "data");
  if (!data || !(*data)->is_object()) return std::nullopt;
  const auto encoded = json::get_string(**data, "timestamp_token_base64");
  if (!encoded) return std::nullopt;
  return base64::decode(*encoded);
}

// The token itself, or the token inside a whole TimeStampResp.
std::optional<Bytes> token_of(const Bytes& decoded) {
  // Both accepted forms open with a SEQUENCE (0x30), so the first element inside tells them apart:
  // a bare ContentInfo starts with an object identifier (0x06), a TimeStampResp with its status
  // SEQUENCE (0x30).
  const auto outer = tsp::read_tlv(decoded, 0);
  if (!outer || outer->tag != 0x30) return std::nullopt;
  const auto first = tsp::read_tlv(decoded, outer->content);
  if (!first) return std::nullopt;
  if (first->tag == 0x06) return decoded;
  if (first->tag != 0x30) return std::nullopt;
  auto token = tsp::parse_tsr(decoded);
  if (!token) return std::nullopt;
  return std::move(*token);
}

}  // namespace

std::expected<Bytes, BtFetchError> parse_rfc3161_response(std::uint16_t status,
                                                          std::string_view body) {
  if (status != 200) return refusal(status, body);
  const auto decoded = token_bytes(body);
  if (!decoded) return fail(kMalformed, kUnreadableTr);
  if (decoded->empty()) {
    return fail(kMalformed, "Zaman damgası yanıtı boş döndü. Lütfen tekrar deneyin.");
  }
  const auto token = token_of(*decoded);
  if (!token) return fail(kMalformed, kUnreadableTr);
  // The DER of a status SEQUENCE, three bytes long, holding INTEGER 0. A whole response that came
  // with status 1 therefore leaves with status 0.
  static constexpr std::uint8_t kGranted[] = {0x30, 0x03, 0x02, 0x01, 0x00};
  return asn1::sequence({ByteView(kGranted), *token});
}

}  // namespace kalvex::tsa_proxy
