/*
 * Serves the consent, driver, certificate and card module commands. Choosing a module takes two
 * calls: pick_pkcs11_module shows the dialog and records the path, and set_manual_module_path then
 * accepts only a path recorded that way. The driver scan and the module check go through
 * run_blocking().
 */
#include <fmt/format.h>

#include "app/commands/setup/manual_module.hpp"
#include "app/commands/telemetry/telemetry_commands.hpp"
#include "app/commands/token/token_commands.hpp"
#include "app/dispatch/bodies.hpp"
#include "app/dispatch/file_dialog.hpp"
#include "base/utf8.hpp"
#include "platform/runtime/tasks.hpp"

namespace kalvex::dispatch::bodies {
namespace {

constexpr std::string_view kModuleDialogTitle = "Kart yazılımı (PKCS#11)";
constexpr std::string_view kPickFirst = "Kart yazılımı dosyasını seçme penceresinden seçin.";

}  // namespace

Outcome telemetry_consent_status(Invocation&) { return commands::telemetry_consent_status(); }

Outcome telemetry_set_consent(Invocation& in) {
  return answer(
      commands::telemetry_set_consent(*in.app.state.telemetry, in.args.boolean("consent").value()));
}

Outcome driver_status(Invocation& in) {
  auto& worker = in.app.state.token_worker;
  auto status = runtime::run_blocking([&worker] { return commands::token::driver_status(worker); });
  // An error here means the blocking task itself failed; what the scan found is inside the value.
  if (!status) {
    return std::unexpected(fmt::format("sürücü tarama görevi başarısız: {}", status.error()));
  }
  return std::move(*status);
}

Outcome host_platform(Invocation&) { return commands::token::host_platform(); }

Outcome list_certificates(Invocation& in) {
  return answer(commands::token::list_certificates(in.app.state.token_worker));
}

Outcome token_status(Invocation& in) {
  return commands::token::token_status(in.app.state.token_worker);
}

Outcome pick_pkcs11_module(Invocation& in) {
  shell::FileDialog dialog;
  dialog.kind = shell::DialogKind::OpenFile;
  dialog.title = kModuleDialogTitle;
  dialog.filters = {{dialog.title, {"*.so", "*.so.*"}}};
  auto choice = in.app.shell.show_file_dialog(std::move(dialog)).wait();
  if (!choice) return std::unexpected(Json(kOpenDialogClosed));
  // A cancel answers null and records nothing; paths picked earlier stay accepted.
  if (choice->empty()) return nullptr;
  const std::string path = choice->front().string();
  // Recorded before the answer goes out, so the page can send the path back straight away.
  in.app.state.picked_modules.add(path);
  return utf8::lossy(path);
}

// Only a path the module dialog answered in this process is examined; any
// other is refused like a path the path rules refuse, and nothing is pinned.
Outcome set_manual_module_path(Invocation& in) {
  const std::string path = in.args.text("path").value();
  // The refusal is a normal answer of kind RejectedPath, not a rejected call, so it has the same
  // shape as a finished check.
  if (!in.app.state.picked_modules.contains(path)) {
    return commands::setup::manual_module_result_json(
        {commands::setup::ManualModuleKind::RejectedPath, {}, std::string(kPickFirst)});
  }
  // The task gets its own copy of the path, so it does not depend on this frame.
  const auto result =
      runtime::run_blocking([path] { return commands::setup::set_manual_module_path(path); });
  if (!result) {
    return std::unexpected(fmt::format("Modül denetleme görevi başarısız: {}", result.error()));
  }
  return commands::setup::manual_module_result_json(*result);
}

}  // namespace kalvex::dispatch::bodies
