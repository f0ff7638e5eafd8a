#pragma once

#include <memory>
#include <string>

#include "app/commands/token/token_commands.hpp"
#include "app/context/application_context.hpp"
#include "app/dispatch/managed_state.hpp"
#include "app/telemetry/client.hpp"
#include "platform/shell/shell.hpp"

namespace kalvex::startup {

// Runs once when the event loop is ready: the native menu, module discovery on the main
// thread (show-setup-wizard to the page when none is found, before the page
// can listen), then the start-up watchdog. Its error stops the process.
std::expected<void, std::string> run_setup_step(
    dispatch::App& app,
    const commands::token::Discover& discover = commands::token::system_discovery());

// The desktop shell's life after the process-wide start: the managed state,
// the dispatcher, the setup step, then the event loop until it ends. Returns
// the exit code; the managed state is not torn down. The updater is set up
// from `updater` (none: a process without one). The token worker runs
// `token_ops` (a test tool lists a module of its own choosing).
int run_shell(shell::Shell& shell, std::unique_ptr<telemetry::TelemetryState> telemetry,
              std::string version,
              const std::optional<context::UpdaterSettings>& updater = std::nullopt,
              worker::TokenOps token_ops = worker::TokenOps::real());

}  // namespace kalvex::startup
