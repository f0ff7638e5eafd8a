/*
 * Builds the session manager from its two parts, an HTTP client for the account service's address
 * and a keychain store for the tokens. The address and the HTTP client come first, and whichever
 * fails ends the build with its own text, so the store is made only when both succeeded.
 */
#include "app/auth/startup.hpp"

#include <string_view>

#include "app/auth/service_address.hpp"
#include "app/build_settings/build_settings.hpp"
#include "platform/keychain/keychain.hpp"

namespace kalvex::auth {
namespace {

constexpr std::string_view kProductName = "Kalvex Masaüstü";

}  // namespace

// Each call makes a new store, but under the same bundle identifier, so separate callers reach the
// same items.
std::unique_ptr<KeyringStore> keyring_store() {
  return std::make_unique<KeyringStore>(
      keychain::Keychain(std::string(build_settings::kBundleId), std::string(kProductName)));
}

std::expected<std::unique_ptr<SessionManager>, std::string> build_session_manager(
    std::chrono::milliseconds request_limit) {
  auto address = service_address();
  if (!address) return std::unexpected(address.error());
  http::Options options;
  options.user_agent = KALVEX_USER_AGENT;
  options.connect_timeout = request_limit;
  options.total_timeout = request_limit;
  options.extra_ca_file = address->extra_ca_file;
  auto http = http::Client::create(std::move(options));
  if (!http) return std::unexpected(http.error().text);
  auto client = std::make_unique<HttpAuthClient>(
      std::move(address->base_url), std::make_shared<const http::Client>(std::move(*http)));
  return std::make_unique<SessionManager>(std::move(client), keyring_store());
}

}  // namespace kalvex::auth
