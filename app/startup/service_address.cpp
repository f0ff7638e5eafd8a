#include "app/startup/service_address.hpp"

#include <cstdlib>

#include "app/build_settings/build_settings.hpp"

namespace kalvex::startup {

std::string api_base_url_in_force() {
#if KALVEX_TEST_HOOKS
  if (const char* url = std::getenv("KALVEX_API_BASE_URL"); url != nullptr && url[0] != '\0') {
    return url;
  }
#endif
  return std::string(build_settings::kApiBaseUrl);
}

}  // namespace kalvex::startup
