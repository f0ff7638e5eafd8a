#include "app/commands/templates/doc_link.hpp"
#include "app/commands/templates/export_commands.hpp"
#include "app/commands/templates/import_commands.hpp"
#include "app/commands/templates/placement_command.hpp"
#include "app/commands/templates/record_commands.hpp"
#include "app/dispatch/bodies.hpp"
#include "base/json.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace tpl = commands::templates;

constexpr std::string_view kSaveDialogFailed = "Kaydetme penceresi beklenmedik şekilde kapandı";

// The template module reads the shared JSON value type.
json::Value plain(const Json& value) { return json::Value::parse(value.dump()); }

Outcome answer_record(tpl::Reply reply) {
  if (!reply) return std::unexpected(Json(std::move(reply.error())));
  return shell::JsonText{std::move(*reply)};
}

template <class T>
std::optional<std::string> reason_of(const std::expected<T, std::string>& read) {
  if (read) return std::nullopt;
  return read.error();
}

std::string text_arg(Invocation& in, std::string_view key) { return in.args.text(key).value(); }

tpl::SaveDialogAnswer ask_save_path(shell::Shell& shell, const tpl::SaveDialogRequest& request) {
  shell::FileDialog dialog;
  dialog.kind = shell::DialogKind::Save;
  dialog.default_name = request.proposed_name;
  shell::FileFilter filter{request.filter_name, {}};
  for (const auto& extension : request.extensions) filter.patterns.push_back("*." + extension);
  dialog.filters = {std::move(filter)};
  auto choice = shell.show_file_dialog(std::move(dialog)).wait();
  if (!choice) return std::unexpected(std::string(kSaveDialogFailed));
  if (choice->empty()) return std::nullopt;
  return choice->front();
}

}  // namespace

std::optional<std::string> check_template(const Json& value) {
  return reason_of(tpl::read_template_argument(plain(value)));
}

std::optional<std::string> check_person(const Json& value) {
  return reason_of(tpl::read_person_argument(plain(value)));
}

std::optional<std::string> check_resolution(const Json& value) {
  return reason_of(tpl::read_resolution_choice(plain(value)));
}

Outcome template_list(Invocation&) { return answer_record(tpl::template_list()); }

Outcome template_get(Invocation& in) {
  return answer_record(tpl::template_get(text_arg(in, "id")));
}

Outcome template_save(Invocation& in) {
  auto record = tpl::read_template_argument(plain(*in.args.require("template").value()));
  return answer_record(tpl::template_save(std::move(record).value()));
}

Outcome template_delete(Invocation& in) {
  return answer_record(tpl::template_delete(text_arg(in, "id")));
}

Outcome person_list(Invocation&) { return answer_record(tpl::person_list()); }

Outcome person_get(Invocation& in) { return answer_record(tpl::person_get(text_arg(in, "id"))); }

Outcome person_save(Invocation& in) {
  auto record = tpl::read_person_argument(plain(*in.args.require("person").value()));
  return answer_record(tpl::person_save(std::move(record).value()));
}

Outcome person_delete(Invocation& in) {
  return answer_record(tpl::person_delete(text_arg(in, "id")));
}

Outcome template_doc_link_get(Invocation& in) {
  return answer_record(commands::doc_link::template_doc_link_get(text_arg(in, "templateId")));
}

Outcome template_doc_link_set(Invocation& in) {
  return answer_record(commands::doc_link::template_doc_link_set(
      text_arg(in, "templateId"), text_arg(in, "path"), in.args.optional_text("sha256").value()));
}

Outcome template_doc_link_forget(Invocation& in) {
  return answer_record(commands::doc_link::template_doc_link_forget(text_arg(in, "templateId")));
}

Outcome template_export_bundle(Invocation& in) {
  return answer_record(tpl::template_export_bundle(text_arg(in, "templateId")));
}

Outcome template_export_to_path(Invocation& in) {
  shell::Shell& shell = in.app.shell;
  return answer_record(tpl::template_export_to_path(
      text_arg(in, "templateId"),
      [&shell](const tpl::SaveDialogRequest& request) { return ask_save_path(shell, request); }));
}

Outcome template_import_inspect(Invocation& in) {
  return answer_record(tpl::template_import_inspect(text_arg(in, "bundleJson")));
}

Outcome template_import_bundle(Invocation& in) {
  const auto resolution =
      tpl::read_resolution_choice(plain(*in.args.require("resolution").value())).value();
  return answer_record(tpl::template_import_bundle(
      text_arg(in, "bundleJson"), resolution, in.args.boolean("allowChecksumMismatch").value()));
}

Outcome template_resolve_placement(Invocation& in) {
  return answer_record(tpl::template_resolve_placement(
      text_arg(in, "templateId"), text_arg(in, "roleName"), text_arg(in, "signerSubjectDn"),
      text_arg(in, "signerIssuerDn")));
}

}  // namespace kalvex::dispatch::bodies
