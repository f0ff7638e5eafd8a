/*
 * Process entry: handles child modes, builds the application context, starts the core services and
 * then runs the desktop shell, whose result is the exit code. The context must come first, because
 * the services, the shell settings and the final run all read from it.
 */
#include <utility>

#include "app/core_services/start.hpp"
#include "app/startup/automation_argument.hpp"
#include "app/startup/child_modes.hpp"
#include "app/startup/context_thread.hpp"
#include "app/startup/service_address.hpp"
#include "app/startup/shell_assembly.hpp"
#include "platform/shell/shell.hpp"

int main(int argc, char** argv) {
  using namespace kalvex;
  // A child mode ends here with its own code, before any context, service or window exists.
  if (const auto code = startup::run_child_mode(argc, argv)) return *code;
  auto app_context = startup::build_context_on_its_thread();
  if (!app_context) return app_context.error();
  auto telemetry =
      core_services::start(app_context->package.version, startup::api_base_url_in_force());
  auto settings = context::shell_settings(*app_context);
  settings.automation = startup::automation_requested(argc, argv, *app_context);
  // Never destroyed: tasks may still use the shell while the process ends.
  static shell::Shell* const desktop = shell::make_gtk_shell(std::move(settings)).release();
  return startup::run_shell(*desktop, std::move(telemetry), app_context->package.version,
                            app_context->updater);
}
