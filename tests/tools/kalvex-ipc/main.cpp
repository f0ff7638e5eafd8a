// kalvex-ipc: the application's commands through the real dispatcher on the
// headless shell, one JSON line of stdin per call from the main window's
// page (see ipc_session.hpp). It starts as the application does: the same
// child modes (the token layer runs this program as its probe and listing
// child), the application context, the core services, the managed state,
// the setup step and the watchdog. Logs go to stderr and the data
// directory, never to stdout.
//
// KALVEX_IPC_PKCS11_MODULE, when set, names the one module the token layer
// lists instead of what discovery finds: the fake module of tests/fakes/pkcs11
// lies in the build tree, which the rules for a user's module keep out.
#include <cstdlib>
#include <iostream>

#include "app/core_services/start.hpp"
#include "app/startup/child_modes.hpp"
#include "app/startup/context_thread.hpp"
#include "app/startup/service_address.hpp"
#include "app/startup/shell_assembly.hpp"
#include "core/worker/listing.hpp"
#include "platform/shell/headless/headless_shell.hpp"
#include "platform/thread/start.hpp"
#include "tests/tools/kalvex-ipc/ipc_session.hpp"

namespace {

kalvex::worker::TokenOps token_ops() {
  using namespace kalvex;
  worker::TokenOps ops = worker::TokenOps::real();
  const char* module = std::getenv("KALVEX_IPC_PKCS11_MODULE");
  if (module == nullptr || module[0] == '\0') return ops;
  ops.list = [path = std::filesystem::path(module)] {
    worker::ListingOptions options;
    options.modules = {{path, pkcs11::ModuleVendor::Unknown}};
    return worker::list_certs_via_subprocesses(options);
  };
  return ops;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalvex;
  if (const auto code = startup::run_child_mode(argc, argv)) return *code;
  auto app_context = startup::build_context_on_its_thread();
  if (!app_context) return app_context.error();
  auto telemetry =
      core_services::start(app_context->package.version, startup::api_base_url_in_force());
  // Never destroyed: tasks may still use the shell while the process ends.
  static auto* const headless = new shell::HeadlessShell(app_context->windows);
  static auto* const session = new ipc_tool::IpcSession(*headless, std::cout);
  thread::start([] { session->feed(std::cin); }).detach();
  return startup::run_shell(*headless, std::move(telemetry), app_context->package.version,
                            app_context->updater, token_ops());
}
