/*
 * Fetches a certificate with one blocking GET and gives back the raw bytes, which are not examined
 * here. The limits go onto the client before the request is built. The answer is then taken apart
 * in order, transport, status, body, and the first one that fails decides the Turkish text
 * returned.
 */
#include "app/commands/trust/root_download.hpp"

#include <fmt/format.h>

#include "platform/http/client.hpp"

namespace kalvex::commands::trust {
namespace {

constexpr std::chrono::seconds kTimeLimit{20};
constexpr long kMaxRedirects = 5;
constexpr std::string_view kTooLarge = "Dosya bir sertifika için çok büyük.";

}  // namespace

std::expected<Bytes, std::string> download_root(
    const std::string& url, const std::optional<std::filesystem::path>& ca_file) {
  http::Options options;
  options.connect_timeout = kTimeLimit;
  options.total_timeout = kTimeLimit;
  options.max_body_bytes = kMaxRootDownload;
  options.max_redirects = kMaxRedirects;
  options.https_only = true;
  options.ca_file = ca_file;
  const auto client = http::Client::create(std::move(options));
  if (!client) return std::unexpected("İndirme istemcisi başlatılamadı.");
  http::Request request;
  request.url = url;
  auto response = client->send(request);
  if (!response) return std::unexpected("Adrese ulaşılamadı. Bağlantınızı ve adresi kontrol edin.");
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(
        fmt::format("Sunucu {} yanıtı verdi. Adresi kontrol edin.", response->status));
  }
  // The body carries a result of its own, so a 2xx status can still come with a failed body. Going
  // over the size limit gets a separate text.
  if (!response->body) {
    if (response->body.error().kind == http::ErrorKind::BodyTooLarge) {
      return std::unexpected(std::string(kTooLarge));
    }
    return std::unexpected("İndirme tamamlanamadı.");
  }
  return std::move(*response->body);
}

}  // namespace kalvex::commands::trust
