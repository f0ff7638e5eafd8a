/*
 * Unwraps the resolved service address for callers that cannot go on without one.
 */
#include "app/startup/service_address.hpp"

#include "app/auth/service_address.hpp"
#include "app/auth/startup.hpp"
#include "app/startup/start_up_failure.hpp"

namespace kalvex::startup {

std::string api_base_url_in_force() {
  auto address = auth::service_address();
  // stop_start_up does not return, so address holds a value below this line.
  if (!address) stop_start_up(std::string(auth::kBuildFailure) + ": " + address.error());
  return std::move(address->base_url);
}

}  // namespace kalvex::startup
