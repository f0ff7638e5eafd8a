/*
 * Obtains a timestamp response from an authority over HTTP and reports each failure as a code with
 * a Turkish sentence. fetch_direct_tsr checks the URL, hashes the data, builds the query and hands
 * it to exchange_tsq, which sends it and passes the answer through map_http_status and
 * validate_tsr. The URL check and the comparison of the reply with the digest sit in
 * fetch_direct_tsr alone, so a caller that enters at exchange_tsq gets neither.
 */
#include "app/tsa_direct/direct_exchange.hpp"

#include "app/tsa_config/reply_check.hpp"
#include "app/tsa_config/url_rule.hpp"
#include "core/appearance/unicode.hpp"
#include "core/tsp/tsa.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/http/client.hpp"
#include "platform/log/log.hpp"

namespace kalvex::tsa_direct {
namespace {

constexpr log::Logger kLog{"tsa_direct"};

constexpr std::string_view kUnreachableTr = "Zaman damgası sunucusuna ulaşılamadı.";

std::unexpected<DirectTsaError> fail(std::string_view code, std::string_view message) {
  return std::unexpected(DirectTsaError::make(code, message));
}

// The URL rule, and a password only ever over TLS.
std::expected<void, DirectTsaError> check_url(
    std::string_view url, const std::optional<tsa_credential::TsaCredential>& credential) {
  if (!tsa_config::is_valid_tsa_url(url)) {
    return fail(kBadUrl, "Geçersiz zaman damgası adresi. http:// veya https:// ile başlamalı.");
  }
  if (credential && !tsa_config::is_https_url(url)) {
    return fail(kBadUrl, "Kullanıcı adı ve parola yalnızca https:// adreslerine gönderilir.");
  }
  return {};
}

http::Result<http::Client> direct_client(const DirectSettings& settings) {
  http::Options options;  // no user agent
  options.connect_timeout = kDirectLimit;
  options.total_timeout = kDirectLimit;
  options.max_redirects = 0;
  options.ca_file = settings.ca_file;
  return http::Client::create(std::move(options));
}

// Exactly Content-Type and, with a credential, Authorization; the empty
// Accept keeps libcurl from adding its own.
http::Request tsq_request(std::string_view url, Bytes tsq,
                          const std::optional<tsa_credential::TsaCredential>& credential) {
  http::Request request;
  request.method = http::Method::Post;
  request.url = std::string(appearance::trim_white_space(url));
  request.headers = {{"Content-Type", "application/timestamp-query"}, {"Accept", ""}};
  if (credential) {
    // This header value is a plain string copy of the secret, so exchange_tsq has to wipe it once
    // the request has been sent.
    request.headers.push_back(
        {"Authorization", std::string(credential->basic_auth_value().view())});
  }
  request.body = std::move(tsq);
  return request;
}

}  // namespace

std::expected<void, DirectTsaError> map_http_status(std::uint16_t status) {
  // Any 2xx passes, not just 200, because the body is judged separately by validate_tsr.
  if (status >= 200 && status <= 299) return {};
  if (status == 401 || status == 403) {
    return fail(kAuthFailed,
                "Zaman damgası sunucusu kimlik bilgilerini reddetti. Kullanıcı adı/parolayı "
                "kontrol edin.");
  }
  if (status == 429) {
    return fail(kRateLimited,
                "Zaman damgası sunucusu çok sık istek aldı. Birazdan tekrar deneyin.");
  }
  return fail(kUnavailable, kUnreachableTr);
}

std::expected<Bytes, DirectTsaError> validate_tsr(ByteView reply) {
  // The parsed token serves only to judge the reply. The caller gets the whole response back,
  // status included, because that is the form the engine's authorities return.
  const auto token = tsp::parse_tsr(reply);
  if (token) return Bytes(reply.begin(), reply.end());
  if (token.error().kind == tsp::TsaErrorKind::Rejected) {
    return fail(kRejected, "Zaman damgası sunucusu isteği reddetti.");
  }
  return fail(kMalformed, "Zaman damgası yanıtı çözümlenemedi.");
}

std::expected<Bytes, DirectTsaError> exchange_tsq(
    std::string_view url, Bytes tsq, const std::optional<tsa_credential::TsaCredential>& credential,
    const DirectSettings& settings) {
  // The client is built before the request, so a failure here returns before any header holds the
  // password.
  const auto client = direct_client(settings);
  if (!client) return fail(kUnavailable, "Zaman damgası istemcisi başlatılamadı.");
  http::Request request = tsq_request(url, std::move(tsq), credential);
  const auto response = client->send(request);
  // Wiped before the result is looked at, so none of the returns below can skip it. Every header
  // is cleared, which avoids searching for Authorization, present only with a credential.
  for (http::Header& header : request.headers) wipe(header.value);
  if (!response) {
    kLog.warn("direct TSA unreachable: {}", response.error().text);
    return fail(kUnavailable, kUnreachableTr);
  }
  if (auto status = map_http_status(static_cast<std::uint16_t>(response->status)); !status) {
    return std::unexpected(status.error());
  }
  if (!response->body) return fail(kMalformed, "Zaman damgası yanıtı okunamadı.");
  return validate_tsr(*response->body);
}

std::expected<Bytes, DirectTsaError> fetch_direct_tsr(
    std::string_view url, ByteView data,
    const std::optional<tsa_credential::TsaCredential>& credential,
    const DirectSettings& settings) {
  // Comes first so that a refused URL costs neither hashing nor a connection.
  if (auto checked = check_url(url, credential); !checked) return std::unexpected(checked.error());
  const auto digest = crypto::sha256(data);
  auto tsq = tsp::build_tsq(digest);
  if (!tsq) return fail(kMalformed, "Zaman damgası isteği oluşturulamadı.");
  auto tsr = exchange_tsq(url, std::move(*tsq), credential, settings);
  // A well-formed reply can still carry a token for other data, so it is compared with the same
  // digest that went into the query. An exchange that already failed skips this and keeps its own
  // error.
  if (tsr && !tsa_config::reply_binds(*tsr, digest)) {
    return fail(kMalformed, tsa_config::kReplyNotBinding);
  }
  return tsr;
}

}  // namespace kalvex::tsa_direct
