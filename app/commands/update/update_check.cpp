/*
 * Asks the configured endpoint once for a manifest and decides whether its version is an update.
 * The running version is parsed first, then the status, body and manifest are checked in turn. The
 * result has two levels: an error, or an optional offer that is empty when there is nothing newer.
 */
#include "app/commands/update/update_check.hpp"

#include <fmt/format.h>

#include <chrono>

#include "platform/http/client.hpp"

namespace kalvex::commands::update {
namespace {

using namespace std::chrono_literals;

http::Options manifest_options(const UpdaterConfig& config) {
  http::Options options;
  options.user_agent = "kalvex-vivu-vevar/" + config.running_version;
  options.connect_timeout = 30s;
  options.total_timeout = 30s;
  options.max_body_bytes = kalvex::update::kManifestLimit;
  options.max_redirects = 5;
  options.https_only = true;
  options.ca_file = config.ca_file;
  return options;
}

}  // namespace

CheckResult check_for_newer(const UpdaterConfig& config) {
  // Parsed before any network use: without a readable running version no offer could be compared.
  const auto running = kalvex::update::parse_version(config.running_version);
  if (!running) return std::unexpected("the running version is not a SemVer version");
  const auto client = http::Client::create(manifest_options(config));
  if (!client) return std::unexpected(client.error().text);
  http::Request request;
  request.url = config.endpoint;
  const auto response = client->send(request);
  if (!response) return std::unexpected(response.error().text);
  // Must come before the test for 200, which would turn this normal answer into an error.
  if (response->status == 204) return std::nullopt;
  if (response->status != 200) return std::unexpected(fmt::format("HTTP {}", response->status));
  if (!response->body) return std::unexpected(response->body.error().text);
  auto manifest = kalvex::update::read_manifest(as_text(*response->body));
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  // Running 1.4.2, an offer of 1.4.2 or 1.4.1 gives none, while 1.5.0 is handed on.
  if (kalvex::update::compare(manifest->version, *running) <= 0) return std::nullopt;
  return std::move(*manifest);
}

}  // namespace kalvex::commands::update
