#pragma once

#include <memory>
#include <string_view>

#include "app/telemetry/client.hpp"

namespace kalvex::core_services {

// The normal start of the process, in the order the rest relies on: the
// application version and the signature producer are recorded, the log is
// installed, the crash handlers go in, the start line names the version and
// the account service's address, and error reporting starts last (only with
// the user's consent and an endpoint). The result is the desktop shell's
// telemetry state.
std::unique_ptr<telemetry::TelemetryState> start(
    std::string_view version, std::string_view api_base_url,
    std::string_view error_report_dsn = telemetry::built_in_dsn());

}  // namespace kalvex::core_services
