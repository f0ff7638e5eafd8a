/*
 * Settles an archive timestamp source in two stages. direct_archive decides whether the stored
 * credential may accompany the URL, and into_client later consumes the choice and moves its URL,
 * credential or access token into the client it builds.
 */
#include "app/commands/timestamp/archive_choice.hpp"

#include "app/tsa_config/url_rule.hpp"
#include "app/tsa_direct/archive_direct.hpp"
#include "app/tsa_proxy/archive_proxy.hpp"
#include "core/appearance/unicode.hpp"
#include "core/tsp/http_tsa_client.hpp"

namespace kalvex::commands::timestamp {
namespace {

using ClientResult = std::expected<std::unique_ptr<tsp::TsaClient>, std::string>;

// The plain client is built first even when a credential is present, because it validates the URL
// and its tls() decides whether the credential is used. Without TLS the credential is dropped and
// the plain client is returned.
ClientResult direct_client(DirectArchive direct, const tsa_direct::DirectSettings& settings) {
  auto plain = tsp::HttpTsaClient::from_url(direct.url, settings.ca_file);
  if (!plain) return std::unexpected(tsp::diagnostic(plain.error()));
  if (direct.credential && plain->tls()) {
    return std::make_unique<tsa_direct::DirectArchiveTsa>(std::move(direct.url),
                                                          std::move(*direct.credential), settings);
  }
  return std::make_unique<tsp::HttpTsaClient>(std::move(*plain));
}

}  // namespace

DirectArchive direct_archive(std::string url, const std::optional<TimestampSource>& source) {
  DirectArchive archive{std::move(url), std::nullopt};
  const auto* direct = source ? std::get_if<DirectTsa>(&*source) : nullptr;
  // The null test must come first, as the later ones read through the pointer. The trimmed URLs
  // are compared as exact text, so a trailing slash on one side alone means no credential.
  if (direct == nullptr || !direct->use_stored_credential ||
      !tsa_config::is_https_url(direct->url) ||
      appearance::trim_white_space(direct->url) != appearance::trim_white_space(archive.url)) {
    return archive;
  }
  // The first test covers a failed read, the second an absent entry; both leave the archive
  // without a credential.
  if (auto stored = tsa_credential::load_credential(direct->url); stored && *stored) {
    archive.credential = std::move(**stored);
  }
  return archive;
}

std::expected<std::unique_ptr<tsp::TsaClient>, std::string> into_client(
    ArchiveChoice choice, const tsa_direct::DirectSettings& settings) {
  if (auto* direct = std::get_if<DirectArchive>(&choice)) {
    return direct_client(std::move(*direct), settings);
  }
  if (auto* proxy = std::get_if<ProxyArchive>(&choice)) {
    return std::make_unique<tsa_proxy::KalvexProxyArchiveTsa>(std::move(proxy->service),
                                                              std::move(proxy->access_token));
  }
  // NoArchive is a success holding a null pointer, so callers must test the client as well as the
  // result.
  return std::unique_ptr<tsp::TsaClient>();
}

}  // namespace kalvex::commands::timestamp
