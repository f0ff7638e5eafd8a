#pragma once

#include <string>

namespace kalvex::startup {

// The account service's base address this process uses: the build setting,
// or under the test hooks KALVEX_API_BASE_URL when set. A hook value that is
// not an https origin stops the start-up, as building the session would.
std::string api_base_url_in_force();

}  // namespace kalvex::startup
