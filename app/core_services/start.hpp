#pragma once

#include <memory>
#include <string_view>

#include "app/telemetry/client.hpp"

namespace kalvex::core_services {

// The normal start of the process, in the order the rest relies on: the
// application version is recorded, the log is installed, the crash handlers
// go in, the start-up line is logged, and error reporting starts last (only
// with the user's consent and an endpoint). The result is the desktop
// shell's telemetry state.
std::unique_ptr<telemetry::TelemetryState> start(
    std::string_view error_report_dsn = telemetry::built_in_dsn());

}  // namespace kalvex::core_services
