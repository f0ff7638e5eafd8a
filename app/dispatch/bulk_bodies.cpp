/*
 * Serves the bulk commands around a signing run: choosing paths, scanning them, asking for the PIN
 * state, cancelling and revealing a result. Each body turns checked arguments into a call on the
 * shell, the shared state or the bulk commands, and turns the result back into JSON.
 */
#include "app/commands/bulk/scan.hpp"
#include "app/commands/bulk/small_commands.hpp"
#include "app/dispatch/bodies.hpp"
#include "app/dispatch/file_dialog.hpp"
#include "base/utf8.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace bulk = commands::bulk;

constexpr std::string_view kPickClosed = "Seçim penceresi beklenmedik şekilde kapandı";

}  // namespace

// Several files (PDFs by either case of the extension) or several folders;
// an item that is not a local path is dropped.
Outcome bulk_pick_paths(Invocation& in) {
  shell::FileDialog dialog;
  if (in.args.boolean("directory").value()) {
    dialog.kind = shell::DialogKind::OpenFolders;
  } else {
    dialog.kind = shell::DialogKind::OpenFiles;
    dialog.filters = {{"PDF Belgesi", {"*.pdf", "*.PDF"}}};
  }
  // wait() blocks until the dialog is answered, which is why this command's row is Async and not
  // run on the main thread.
  auto choice = in.app.shell.show_file_dialog(std::move(dialog)).wait();
  if (!choice) return std::unexpected(Json(kPickClosed));
  // Stays an array even when nothing usable was chosen, so the page gets [] and not null.
  Json paths = Json::array();
  for (const auto& item : *choice) {
    if (auto path = local_path(item)) paths.push_back(utf8::lossy(path->native()));
  }
  return paths;
}

Outcome bulk_scan(Invocation& in) {
  const auto texts = in.args.texts("paths").value();
  const std::vector<std::filesystem::path> picked(texts.begin(), texts.end());
  return bulk::to_json(bulk::scan_paths(picked));
}

Outcome bulk_pin_status(Invocation& in) {
  auto gate = bulk::pin_status(in.app.state.token_worker);
  if (!gate) return std::unexpected(Json(std::move(gate.error())));
  return Json(pin_gate::json_text(*gate));
}

Outcome bulk_cancel(Invocation& in) {
  // Acts on the same bulk_cancel object that bulk_sign hands to its run; the null answer says only
  // that the request was made.
  in.app.state.bulk_cancel.request();
  return Json(nullptr);
}

Outcome bulk_reveal(Invocation& in) {
  return answer(bulk::reveal(in.app.shell, in.args.text("path").value()));
}

}  // namespace kalvex::dispatch::bodies
