#include "app/auth/service_address.hpp"

#include <cstdlib>
#include <string_view>

#include "app/build_settings/build_settings.hpp"

namespace kalvex::auth {

#ifdef KALVEX_TEST_HOOKS
namespace {

// "https://" and a host with an optional port; trailing slashes are allowed
// (the client drops them), a path or another scheme is not.
bool is_https_origin(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) return false;
  std::string_view rest = url.substr(kScheme.size());
  while (rest.ends_with('/')) rest.remove_suffix(1);
  return !rest.empty() && rest.find_first_of("/?#@ ") == std::string_view::npos;
}

}  // namespace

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

}  // namespace kalvex::auth
