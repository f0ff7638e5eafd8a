/*
 * Puts the desktop shell together and runs it. run_shell builds the session first, since a failure
 * there ends the process, then the managed state, the app with its optional updater and the
 * command handler, and last enters the event loop. The loop calls run_setup_step, which works on
 * that same app object.
 */
#include "app/startup/shell_assembly.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/auth/startup.hpp"
#include "app/commands/update/updater.hpp"
#include "app/commands/window/start_handshake.hpp"
#include "app/dispatch/dispatcher.hpp"
#include "app/menu/menu_clicks.hpp"
#include "app/startup/start_up_failure.hpp"
#include "core/app_dirs/paths.hpp"

namespace kalvex::startup {
namespace {

// The updater of the shell, its install kind decided now, at start.
commands::update::Updater* make_updater(shell::Shell& shell,
                                        const context::UpdaterSettings& settings,
                                        std::string_view version) {
  const auto probe = update::probe_this_process();
  // Both arms views: a "" arm would make the other a temporary string copy,
  // gone before the view is read.
  const std::string_view endpoint = settings.endpoints.empty()
                                        ? std::string_view()
                                        : std::string_view(settings.endpoints.front());
  // Without a data directory the updater gets an empty updates path instead of failing here.
  const auto data_dir = app_dirs::app_data_dir();
  // Nothing here deletes the updater. Its open callback keeps a reference to shell, so the shell
  // must outlive every use of it.
  return new commands::update::Updater({
      .config = commands::update::updater_config({.endpoint = endpoint,
                                                  .public_key_base64 = settings.public_key,
                                                  .running_version = version,
                                                  .target = context::kUpdateTarget,
                                                  .arch = context::kUpdateArch}),
      .installation = update::installation(probe),
      .executable = probe.executable,
      .updates_dir = data_dir ? *data_dir / "updates" : std::filesystem::path(),
      .open = [&shell](std::string_view path) { return shell.open(path); },
  });
}

}  // namespace

std::expected<void, std::string> run_setup_step(dispatch::App& app,
                                                const commands::token::Discover& discover) {
  // A menu error returns at once, so neither the discovery nor the watchdog runs after it.
  if (auto menu = menu::install(app.shell); !menu) return menu;
  if (discover().empty()) app.shell.emit("show-setup-wizard", nullptr);
  return commands::window::start_watchdog(app.shell, app.state.app_ready);
}

int run_shell(shell::Shell& shell, std::unique_ptr<telemetry::TelemetryState> telemetry,
              std::string version, const std::optional<context::UpdaterSettings>& updater,
              worker::TokenOps token_ops) {
  // Never destroyed: tasks and the watchdog may still borrow it while the
  // process ends, and nothing of ours runs at the end.
  auto session = auth::build_session_manager();
  if (!session) stop_start_up(std::string(auth::kBuildFailure) + ": " + session.error());
  // Static storage lets the setup lambda below reach app without a capture.
  static dispatch::ManagedState* const state =
      new dispatch::ManagedState(std::move(*session), std::move(telemetry), std::move(token_ops));
  // Braced initialisers run left to right: make_updater reads version after the third member is
  // set, so version must not be moved from there.
  static dispatch::App* const app = new dispatch::App{
      shell, *state, version, updater ? make_updater(shell, *updater, version) : nullptr};
  // Installed before the loop starts, so a handler is in place when the first command comes in.
  shell.views().set_command_handler(dispatch::make_dispatcher(*app));
  return shell.run([] {
    if (auto setup = run_setup_step(*app); !setup) {
      std::fprintf(stderr, "error while running Kalvex Masaüstü: %s\n", setup.error().c_str());
      // _Exit runs no static destructors or atexit handlers, in keeping with state that is never
      // torn down.
      std::_Exit(1);
    }
  });
}

}  // namespace kalvex::startup
