/*
 * Bodies for the update commands, which all work on the one updater held in in.app, so the check,
 * the installation and the restart share its state. Events raised while installing go to the page
 * through the shell.
 */
#include <fmt/format.h>

#include "app/commands/update/update_commands.hpp"
#include "app/dispatch/bodies.hpp"

namespace kalvex::dispatch::bodies {

Outcome check_for_update(Invocation& in) {
  return commands::update::check_for_update(in.app.updater);
}

Outcome install_update(Invocation& in) {
  return answer(commands::update::install_update(
      in.app.updater, [&shell = in.app.shell](std::string_view name, const Json& payload) {
        shell.emit(name, payload);
      }));
}

Outcome restart_app(Invocation& in) {
  const auto program = commands::update::restart_program(in.app.updater);
  if (auto restarted = in.app.shell.restart(program); !restarted) {
    return std::unexpected(Json(fmt::format("yeni sürüm başlatılamadı ({})", restarted.error())));
  }
  // Reached only when restart() reported no error; a failed restart answers with a text instead.
  return NoAnswer{};
}

}  // namespace kalvex::dispatch::bodies
