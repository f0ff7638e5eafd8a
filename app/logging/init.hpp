#pragma once

#include <string_view>

#include "platform/log/log.hpp"

namespace kalvex::logging {

inline constexpr std::string_view kFilterVariable = "KALVEX_LOG";

// The filter from KALVEX_LOG in the facade's directive syntax; `info` when the
// variable is absent, not valid UTF-8 or does not parse.
log::Filter filter_from_env();

// Installs the process-wide log once: standard error always, the rolling file
// in logs/ when that directory can be used (silently left out otherwise).
// A log that is already installed is left as it is.
void init();

}  // namespace kalvex::logging
