#pragma once

#include <string_view>

namespace kalvex::http {

// The standard reason phrase of an HTTP status code ("Service Unavailable" for
// 503); empty for a code without one.
std::string_view standard_reason(int status);

}  // namespace kalvex::http
