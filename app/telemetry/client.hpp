#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/telemetry/consent.hpp"
#include "platform/error_report/client.hpp"

namespace kalvex::telemetry {

// The endpoint built into this program (a build setting); empty when the
// build has none, in which case error reporting never starts.
std::string_view built_in_dsn();

// "kalvex-vivu-vevar@<application version>", built once per process.
const std::string& release_text();

// Starts the process-wide error-report client, with every outgoing text
// scrubbed, only for Accepted and a non-empty endpoint; none otherwise.
std::optional<error_report::ClientGuard> init_if_consented(ConsentStatus status,
                                                           std::string_view dsn = built_in_dsn());

// Sends "<context>: <scrubbed message>" at level error when a client runs.
void report_error(std::string_view context, std::string_view message);

// Managed state of the desktop shell: the running client's guard, if any.
// Dropping the guard flushes pending reports and stops the client.
struct TelemetryState {
  explicit TelemetryState(std::optional<error_report::ClientGuard> initial,
                          std::string endpoint = std::string(built_in_dsn()))
      : guard(std::move(initial)), dsn(std::move(endpoint)) {}

  std::mutex mutex;
  std::optional<error_report::ClientGuard> guard;
  const std::string dsn;
};

}  // namespace kalvex::telemetry
