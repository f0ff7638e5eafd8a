#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "app/auth/session_manager.hpp"
#include "app/telemetry/client.hpp"
#include "core/bulk/cancel_flag.hpp"
#include "core/worker/worker_handle.hpp"
#include "platform/shell/shell.hpp"

namespace kalvex::commands::update {
class Updater;
}

namespace kalvex::dispatch {

// The module paths the module dialog answered in this process: the only
// paths set_manual_module_path may pin, so a page cannot pin a module that
// then receives PINs without the user having picked it.
class PickedModules {
 public:
  void add(std::string path);
  bool contains(std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> paths_;
};

// The state the shell owns for the life of the process and the commands
// borrow, in the order it is set up. Each member guards itself.
struct ManagedState {
  ManagedState(std::unique_ptr<auth::SessionManager> session_manager,
               std::unique_ptr<telemetry::TelemetryState> telemetry_state,
               worker::TokenOps token_ops = worker::TokenOps::real())
      : session(std::move(session_manager)),
        token_worker(std::move(token_ops)),
        telemetry(std::move(telemetry_state)) {}

  std::atomic<bool> app_ready{false};  // set by app_ready and force_show; read by the watchdog
  std::unique_ptr<auth::SessionManager> session;  // the one account session of the process
  worker::TokenWorker token_worker;               // its thread starts with the first token command
  bulk::CancelFlag bulk_cancel;
  std::atomic<bool> bulk_running{false};  // one bulk run at a time
  std::unique_ptr<telemetry::TelemetryState> telemetry;
  PickedModules picked_modules;
};

// What a command body may borrow besides its arguments.
struct App {
  shell::Shell& shell;
  ManagedState& state;
  std::string version;  // the package version, what app_version answers
  // The shell's updater; none in a process that takes no updates (a test
  // harness), where the update commands answer that there is none.
  commands::update::Updater* updater = nullptr;
};

}  // namespace kalvex::dispatch
