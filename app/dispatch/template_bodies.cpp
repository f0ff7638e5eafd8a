/*
 * Adapts the template, person, document link and bundle commands to the dispatcher. Bodies unwrap
 * their arguments and send the command's JSON text through answer_text(); those taking a record go
 * through with_record(), which parses first and runs the command only on a record its reader
 * accepted. Arguments with a shape of their own are refused through refused_argument(), while
 * failures of the commands themselves carry their own text.
 */
#include <fmt/format.h>

#include "app/commands/templates/doc_link.hpp"
#include "app/commands/templates/export_commands.hpp"
#include "app/commands/templates/import_commands.hpp"
#include "app/commands/templates/placement_command.hpp"
#include "app/commands/templates/record_commands.hpp"
#include "app/dispatch/bodies.hpp"
#include "app/dispatch/file_dialog.hpp"
#include "base/json.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace templates = commands::templates;
namespace doc_link = commands::doc_link;

// The commands answer JSON text written by the record writers; it reaches
// the page as it is.
Outcome answer_text(templates::Reply reply) {
  if (!reply) return std::unexpected(Json(std::move(reply.error())));
  return JsonText(std::move(*reply));
}

// A record or choice argument that its own reader refuses gets the
// dispatcher's argument error with that reader's reason.
Outcome refused_argument(const Invocation& in, std::string_view key, std::string_view reason) {
  return std::unexpected(
      Json(fmt::format("invalid args `{}` for command `{}`: {}", key, in.command, reason)));
}

// Only for required text arguments; an optional one is read with optional_text(), as sha256 is
// below.
std::string text(const Invocation& in, std::string_view key) { return in.args.text(key).value(); }

// Read gives a record or a reason for refusal; Run receives the record moved and answers a Reply.
// For person_save the key is "person", and templates::person_save runs only if
// read_person_argument accepted the value.
template <class Read, class Run>
Outcome with_record(Invocation& in, std::string_view key, Read read, Run run) {
  auto record = read(json::Value(in.args.object(key).value()));
  if (!record) return refused_argument(in, key, record.error());
  return answer_text(run(std::move(*record)));
}

}  // namespace

Outcome template_list(Invocation&) { return answer_text(templates::template_list()); }
Outcome template_get(Invocation& in) {
  return answer_text(templates::template_get(text(in, "id")));
}
Outcome template_save(Invocation& in) {
  return with_record(in, "template", templates::read_template_argument, templates::template_save);
}
Outcome template_delete(Invocation& in) {
  return answer_text(templates::template_delete(text(in, "id")));
}

Outcome person_list(Invocation&) { return answer_text(templates::person_list()); }
Outcome person_get(Invocation& in) { return answer_text(templates::person_get(text(in, "id"))); }
Outcome person_save(Invocation& in) {
  return with_record(in, "person", templates::read_person_argument, templates::person_save);
}
Outcome person_delete(Invocation& in) {
  return answer_text(templates::person_delete(text(in, "id")));
}

Outcome template_doc_link_get(Invocation& in) {
  return answer_text(doc_link::template_doc_link_get(text(in, "templateId")));
}
Outcome template_doc_link_set(Invocation& in) {
  // A missing sha256 is passed on as none rather than refused, leaving the command to deal with
  // it.
  return answer_text(doc_link::template_doc_link_set(text(in, "templateId"), text(in, "path"),
                                                     in.args.optional_text("sha256").value()));
}
Outcome template_doc_link_forget(Invocation& in) {
  return answer_text(doc_link::template_doc_link_forget(text(in, "templateId")));
}

Outcome template_resolve_placement(Invocation& in) {
  return answer_text(templates::template_resolve_placement(
      text(in, "templateId"), text(in, "roleName"), text(in, "signerSubjectDn"),
      text(in, "signerIssuerDn")));
}

Outcome template_export_bundle(Invocation& in) {
  return answer_text(templates::template_export_bundle(text(in, "templateId")));
}

Outcome template_export_to_path(Invocation& in) {
  // The command calls this back for its target, so the proposed name and extensions come from the
  // command. It captures the invocation by reference and is valid only during this body.
  const templates::SaveDialog save_dialog =
      [&in](const templates::SaveDialogRequest& request) -> templates::SaveDialogAnswer {
    shell::FileDialog dialog;
    dialog.kind = shell::DialogKind::Save;
    dialog.default_name = request.proposed_name;
    shell::FileFilter filter{request.filter_name, {}};
    // Extensions come without the dot: "json" becomes the pattern "*.json", and several extensions
    // share one filter.
    for (const std::string& extension : request.extensions)
      filter.patterns.push_back("*." + extension);
    dialog.filters = {std::move(filter)};
    auto choice = in.app.shell.show_file_dialog(std::move(dialog)).wait();
    // Three endings: closed without an answer is an error, an empty choice is a cancel and gives
    // none, otherwise the first path is returned.
    if (!choice) return std::unexpected(std::string(kSaveDialogClosed));
    if (choice->empty()) return std::nullopt;
    return choice->front();
  };
  return answer_text(templates::template_export_to_path(text(in, "templateId"), save_dialog));
}

Outcome template_import_inspect(Invocation& in) {
  return answer_text(templates::template_import_inspect(text(in, "bundleJson")));
}

Outcome template_import_bundle(Invocation& in) {
  const std::string bundle_json = text(in, "bundleJson");
  // The choice is parsed before the import is called, so a refused one never reaches it.
  const auto resolution =
      templates::read_resolution_choice(json::Value(in.args.value("resolution").value()));
  if (!resolution) return refused_argument(in, "resolution", resolution.error());
  return answer_text(templates::template_import_bundle(
      bundle_json, *resolution, in.args.boolean("allowChecksumMismatch").value()));
}

}  // namespace kalvex::dispatch::bodies
