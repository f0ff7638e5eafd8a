#include "app/auth/startup.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/build_settings/build_settings.hpp"
#include "platform/keychain/keychain.hpp"

namespace kalvex::auth {
namespace {

constexpr std::string_view kProductName = "Kalvex Masaüstü";

#ifdef KALVEX_TEST_HOOKS
// "https://" and a host with an optional port; trailing slashes are allowed
// (the client drops them), a path or another scheme is not.
bool is_https_origin(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return false;
  std::string_view rest = url.substr(kScheme.size());
  while (rest.ends_with('/')) rest.remove_suffix(1);
  return !rest.empty() && rest.find_first_of("/?#@ ") == std::string_view::npos;
}
#endif

}  // namespace

#ifdef KALVEX_TEST_HOOKS
std::expected<ServiceAddress, std::string> service_address() {
  ServiceAddress address{std::string(build_settings::kApiBaseUrl), std::nullopt};
  if (const char* url = std::getenv("KALVEX_API_BASE_URL"); url != nullptr && url[0] != '\0') {
    if (!is_https_origin(url)) {
      return std::unexpected("KALVEX_API_BASE_URL is not an https origin");
    }
    address.base_url = url;
  }
  if (const char* ca = std::getenv("KALVEX_API_CA_FILE"); ca != nullptr && ca[0] != '\0') {
    address.extra_ca_file = ca;
  }
  return address;
}
#else
std::expected<ServiceAddress, std::string> service_address() {
  return ServiceAddress{std::string(build_settings::kApiBaseUrl), std::nullopt};
}
#endif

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
