/*
 * Bodies that take a trust command's arguments by name, call the command and shape its result as
 * an Outcome. The listing is wrapped in Json directly, while the others go through answer().
 * Previewing a file first asks for a path in a dialog and reads the file only once one was chosen.
 */
#include "app/commands/trust/preview_commands.hpp"
#include "app/commands/trust/store_commands.hpp"
#include "app/dispatch/bodies.hpp"
#include "app/dispatch/file_dialog.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace trust = commands::trust;

std::string text(const Invocation& in, std::string_view key) { return in.args.text(key).value(); }

}  // namespace

Outcome trust_roots_list(Invocation&) { return Json(trust::trust_roots_list()); }

Outcome trust_root_add(Invocation& in) { return answer(trust::trust_root_add(text(in, "derB64"))); }

Outcome trust_root_remove(Invocation& in) {
  return answer(trust::trust_root_remove(text(in, "fileName")));
}

Outcome trust_root_preview_url(Invocation& in) {
  return answer(trust::trust_root_preview_url(text(in, "url"), trust::root_url_ca_file()));
}

// The root dialog stands on its own, not over the main window.
Outcome trust_root_preview_file(Invocation& in) {
  shell::FileDialog dialog;
  dialog.kind = shell::DialogKind::OpenFile;
  dialog.title = "Kök sertifika seç";
  dialog.filters = {
      {"Sertifika", {"*.crt", "*.pem", "*.der", "*.cer", "*.CRT", "*.PEM", "*.DER", "*.CER"}}};
  dialog.parented = false;
  const auto path = ask_local_path(in, std::move(dialog), kOpenDialogClosed);
  // Two layers are unwrapped in turn: the outer one carries an error, and the inner one is empty
  // when no path came back, which answers null instead of failing. **path may be read only after
  // both tests.
  if (!path) return std::unexpected(Json(path.error()));
  if (!*path) return Json(nullptr);
  return answer(trust::preview_root_file(**path));
}

}  // namespace kalvex::dispatch::bodies
