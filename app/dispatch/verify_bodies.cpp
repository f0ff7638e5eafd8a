/*
 * Bodies that start the verification of a document or a folder. The command gets optional paths
 * plus a callback made by dialogs_of(), through which it can ask the user for a path itself.
 */
#include "app/commands/verify/verify_document.hpp"
#include "app/commands/verify/verify_folder.hpp"
#include "app/dispatch/bodies.hpp"
#include "app/dispatch/file_dialog.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace verify = commands::verify;

verify::AskPath dialogs_of(Invocation& in) {
  // The callback holds a reference to the invocation, so it must not be kept or called after the
  // body has returned.
  return [&in](shell::FileDialog dialog, std::string_view closed_text) {
    return ask_local_path(in, std::move(dialog), closed_text);
  };
}

}  // namespace

Outcome verify_document(Invocation& in) {
  return answer(verify::verify_document(dialogs_of(in), in.args.optional_text("path").value(),
                                        in.args.optional_text("originalPath").value()));
}

Outcome verify_folder(Invocation& in) {
  return answer(verify::verify_folder(dialogs_of(in), in.args.optional_text("dir").value()));
}

}  // namespace kalvex::dispatch::bodies
