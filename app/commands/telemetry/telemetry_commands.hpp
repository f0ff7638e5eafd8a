#pragma once

#include <expected>
#include <string>

#include "app/telemetry/client.hpp"

namespace kalvex::commands {

// The stored answer as "never_asked", "declined" or "accepted"; never fails.
std::string telemetry_consent_status();

// Stores the answer in config.json, then starts or stops error reporting on
// the spot. Fails with "no home directory" or the write's I/O error text; a
// config.json that cannot be read is replaced (the damaged file is kept
// aside by the configuration writer).
std::expected<void, std::string> telemetry_set_consent(telemetry::TelemetryState& state,
                                                       bool consent);

}  // namespace kalvex::commands
