/*
 * Reads and changes the user's answer on error reporting, keeping the stored configuration and the
 * running client in step.
 */
#include "app/commands/telemetry/telemetry_commands.hpp"

#include "core/app_dirs/config.hpp"
#include "core/app_dirs/paths.hpp"

namespace kalvex::commands {

std::string telemetry_consent_status() {
  return std::string(telemetry::consent_text(telemetry::load_consent()));
}

std::expected<void, std::string> telemetry_set_consent(telemetry::TelemetryState& state,
                                                       bool consent) {
  const auto path = app_dirs::config_path();
  if (!path) return std::unexpected("no home directory");
  // The whole configuration is read first so that its other settings survive the write.
  app_dirs::Config config = app_dirs::read_config(*path).value_or(app_dirs::Config{});
  config.telemetry_consent = consent;
  if (auto written = app_dirs::write_config(*path, config); !written) {
    return std::unexpected(written.error().text);
  }

  // Reached only after the write succeeded, so a failed one leaves reporting as it was. Accepting
  // twice keeps the guard already running.
  std::lock_guard lock(state.mutex);
  if (!consent) {
    state.guard.reset();
  } else if (!state.guard) {
    state.guard = telemetry::init_if_consented(telemetry::ConsentStatus::Accepted, state.dsn);
  }
  return {};
}

}  // namespace kalvex::commands
