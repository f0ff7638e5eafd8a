#include "app/startup/shell_assembly.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/auth/startup.hpp"
#include "app/commands/window/start_handshake.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "app/menu/menu_clicks.hpp"
#include "app/startup/start_up_failure.hpp"

namespace kalvex::startup {

std::expected<void, std::string> run_setup_step(dispatch::App& app,
                                                const commands::token::Discover& discover) {
  if (auto menu = menu::install(app.shell); !menu) return menu;
  if (discover().empty()) app.shell.emit("show-setup-wizard", nullptr);
  return commands::window::start_watchdog(app.shell, app.state.app_ready);
}

int run_shell(shell::Shell& shell, std::unique_ptr<telemetry::TelemetryState> telemetry,
              std::string version, worker::TokenOps token_ops) {
  // Never destroyed: tasks and the watchdog may still borrow it while the
  // process ends, and nothing of ours runs at the end.
  auto session = auth::build_session_manager();
  if (!session) stop_start_up(std::string(auth::kBuildFailure) + ": " + session.error());
  static dispatch::ManagedState* const state =
      new dispatch::ManagedState(std::move(*session), std::move(telemetry), std::move(token_ops));
  static dispatch::App* const app = new dispatch::App{shell, *state, std::move(version)};
  shell.views().set_command_handler(dispatch::make_dispatcher(*app));
  return shell.run([] {
    if (auto setup = run_setup_step(*app); !setup) {
      std::fprintf(stderr, "error while running Kalvex Masaüstü: %s\n", setup.error().c_str());
      std::_Exit(1);
    }
  });
}

}  // namespace kalvex::startup
