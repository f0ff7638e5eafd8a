/*
 * Holds the table that ties each command name the page may call to its run mode, its argument list
 * and its body, and finds a row by name. Small constexpr builders make the argument specs, named
 * arrays group them into lists, and the rows refer to those arrays as spans without copying them.
 * Lookup goes through a second list of row pointers, sorted by name on first use, so the table
 * itself can stay grouped by subject. A new command needs a row here, a body declared in
 * bodies.hpp and an argument list whose keys match what that body reads.
 */
#include "app/dispatch/command_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/dispatch/bodies.hpp"

namespace kalvex::dispatch {
namespace {

// Short forms that keep each table row on one line. Sync rows run on the main thread, so a body
// that waits for a dialog, for instance, belongs in an Async row.
constexpr auto S = Mode::Sync;
// Runs as a task, away from the main thread.
constexpr auto A = Mode::Async;

// Argument specs: `text("url")`, `opt(text("path"))`.
constexpr ArgSpec text(std::string_view key) { return {key, ArgType::Text}; }
// Like the other builders, leaves `optional` at its default of false, so the argument is required
// unless opt() wraps it.
constexpr ArgSpec boolean(std::string_view key) { return {key, ArgType::Boolean}; }
constexpr ArgSpec number(std::string_view key) { return {key, ArgType::Number}; }
constexpr ArgSpec u32(std::string_view key) { return {key, ArgType::U32}; }
constexpr ArgSpec texts(std::string_view key) { return {key, ArgType::Texts}; }
// For an argument that is a JSON object; the check covers the object as a whole, and its fields
// are left to the body.
constexpr ArgSpec record(std::string_view key) { return {key, ArgType::Record}; }
constexpr ArgSpec channel(std::string_view key) { return {key, ArgType::Channel}; }
// Accepts any present value, so a wrong one is turned down by the body's own reader and not by the
// argument check.
constexpr ArgSpec choice(std::string_view key) { return {key, ArgType::Choice}; }
// Changes its own copy and returns it: opt(text("path")) gives {"path", Text, true}. A null then
// counts as absent, the same as a missing key.
constexpr ArgSpec opt(ArgSpec spec) {
  spec.optional = true;
  return spec;
}

// The argument lists of the rows that take any. ResolutionChoice is a text
// ("copy-safe", "overwrite", "skip"), so it is read as one.
constexpr ArgSpec kConsent[] = {boolean("consent")};
// Shared by set_manual_module_path and bulk_reveal, so a change to this list changes what both
// accept.
constexpr ArgSpec kPath[] = {text("path")};
constexpr ArgSpec kDerB64[] = {text("derB64")};
// Shared by four rows: trust_root_preview_url, tsa_clear_custom_credential, open_driver_url and
// open_external.
constexpr ArgSpec kUrl[] = {text("url")};
constexpr ArgSpec kFileName[] = {text("fileName")};
// Both keys are optional, so a call with neither passes the check and the body has to deal with
// it.
constexpr ArgSpec kVerifyDocument[] = {opt(text("path")), opt(text("originalPath"))};
constexpr ArgSpec kDir[] = {opt(text("dir"))};
// Differs from kPath only in that the path may be left out; open_pdf uses it.
constexpr ArgSpec kOptionalPath[] = {opt(text("path"))};
constexpr ArgSpec kPreview[] = {record("policy"), number("widthPt"), number("heightPt")};
// The channel lets the body send messages to the page before its final answer.
constexpr ArgSpec kSignPdf[] = {record("request"), channel("progress")};
constexpr ArgSpec kPngBase64[] = {text("pngBase64")};
constexpr ArgSpec kTsaCredential[] = {text("url"), text("username"), text("password")};
// Same keys as kTsaCredential, but user name and password may be left out. They are checked one by
// one, so a call with only one of the two also passes.
constexpr ArgSpec kTsaTest[] = {text("url"), opt(text("username")), opt(text("password"))};
// Shared by the get and delete rows of both persons and templates.
constexpr ArgSpec kId[] = {text("id")};
constexpr ArgSpec kPerson[] = {record("person")};
// Shared by the document-link get and forget rows and by both export rows; the setting row has its
// own list because it also needs a path.
constexpr ArgSpec kTemplateId[] = {text("templateId")};
constexpr ArgSpec kDocLinkSet[] = {text("templateId"), text("path"), opt(text("sha256"))};
// `resolution` is checked only for being present, while the checksum flag must be given as a
// boolean: leaving it out rejects the call instead of counting as false.
constexpr ArgSpec kImportBundle[] = {text("bundleJson"), choice("resolution"),
                                     boolean("allowChecksumMismatch")};
constexpr ArgSpec kBundleJson[] = {text("bundleJson")};
constexpr ArgSpec kResolvePlacement[] = {text("templateId"), text("roleName"),
                                         text("signerSubjectDn"), text("signerIssuerDn")};
constexpr ArgSpec kTemplate[] = {record("template")};
constexpr ArgSpec kDirectory[] = {boolean("directory")};
constexpr ArgSpec kPaths[] = {texts("paths")};
// The body takes the record out of the payload under this same key "args", so renaming it here
// means renaming it there too.
constexpr ArgSpec kBulkSign[] = {record("args"), channel("channel")};
constexpr ArgSpec kChangePhone[] = {text("challengeToken"), text("phone")};
// `rememberMe` may be absent and is then passed on as absent; `rememberDevice` has no such third
// state and must be sent.
constexpr ArgSpec kLogin[] = {text("email"), text("password"), opt(boolean("rememberMe")),
                              boolean("rememberDevice")};
// The two optional flags reach the command as absent when not sent, so a missing marketing consent
// is not turned into a yes or a no here.
constexpr ArgSpec kRegister[] = {text("email"),
                                 text("password"),
                                 text("firstName"),
                                 text("lastName"),
                                 text("phone"),
                                 opt(boolean("marketingConsent")),
                                 opt(boolean("rememberMe"))};
constexpr ArgSpec kResendOtp[] = {text("challengeToken"), text("method")};
constexpr ArgSpec kVerifyMfa[] = {text("challengeToken"), text("method"), text("code")};
constexpr ArgSpec kVerifySetupOtp[] = {text("challengeToken"), text("code")};
constexpr ArgSpec kAccountId[] = {text("accountId")};
// `acknowledged` is required, so the page has to state it either way; what false leads to is the
// body's decision.
constexpr ArgSpec kInviteCreate[] = {text("orgId"), text("email"), boolean("acknowledged")};
constexpr ArgSpec kInviteRevoke[] = {text("orgId"), text("inviteId")};
constexpr ArgSpec kOrgId[] = {text("orgId")};
constexpr ArgSpec kLimit[] = {opt(u32("limit"))};
constexpr ArgSpec kOptionalAccountId[] = {opt(text("accountId"))};
// The token is optional in the table, so a call without one still reaches the body.
constexpr ArgSpec kPrefsSet[] = {u32("days"), opt(text("stepUpToken"))};
constexpr ArgSpec kMethod[] = {text("method")};
constexpr ArgSpec kMethodCode[] = {text("method"), text("code")};
// Only the message is required, so an error without a stack or position can still be logged.
constexpr ArgSpec kClientError[] = {text("message"), opt(text("stack")), opt(text("url")),
                                    opt(u32("line")), opt(u32("col"))};

// An empty span for rows without arguments; it points at no array.
constexpr std::span<const ArgSpec> kNone;

// A body is one entry in its row; rows without one reject as not yet
// available once their arguments are read.
const Command kCommands[] = {
    {"telemetry_consent_status", S, kNone, bodies::telemetry_consent_status},
    {"telemetry_set_consent", S, kConsent, bodies::telemetry_set_consent},
    {"driver_status", A, kNone, bodies::driver_status},
    {"host_platform", S, kNone, bodies::host_platform},
    {"list_certificates", A, kNone, bodies::list_certificates},
    {"pick_pkcs11_module", A, kNone, bodies::pick_pkcs11_module},
    {"set_manual_module_path", A, kPath, bodies::set_manual_module_path},
    {"token_status", A, kNone, bodies::token_status},
    {"trust_root_add", S, kDerB64, bodies::trust_root_add},
    {"trust_root_preview_file", A, kNone, bodies::trust_root_preview_file},
    {"trust_root_preview_url", A, kUrl, bodies::trust_root_preview_url},
    {"trust_root_remove", S, kFileName, bodies::trust_root_remove},
    {"trust_roots_list", S, kNone, bodies::trust_roots_list},
    {"verify_document", A, kVerifyDocument, bodies::verify_document},
    {"verify_folder", A, kDir, bodies::verify_folder},
    {"default_tsa_endpoints", S, kNone, bodies::default_tsa_endpoints},
    {"open_pdf", A, kOptionalPath, bodies::open_pdf},
    {"preview_appearance", S, kPreview, bodies::preview_appearance},
    {"sign_pdf", A, kSignPdf, bodies::sign_pdf},
    {"store_signature_logo", S, kPngBase64, bodies::store_signature_logo},
    {"tsa_clear_custom_credential", S, kUrl, bodies::tsa_clear_custom_credential},
    {"tsa_presets", S, kNone, bodies::tsa_presets},
    {"tsa_set_custom_credential", S, kTsaCredential, bodies::tsa_set_custom_credential},
    {"tsa_test_connection", A, kTsaTest, bodies::tsa_test_connection},
    {"person_delete", S, kId, bodies::person_delete},
    {"person_get", S, kId, bodies::person_get},
    {"person_list", S, kNone, bodies::person_list},
    {"person_save", S, kPerson, bodies::person_save},
    {"template_delete", S, kId, bodies::template_delete},
    {"template_doc_link_forget", S, kTemplateId, bodies::template_doc_link_forget},
    {"template_doc_link_get", S, kTemplateId, bodies::template_doc_link_get},
    {"template_doc_link_set", S, kDocLinkSet, bodies::template_doc_link_set},
    {"template_export_bundle", S, kTemplateId, bodies::template_export_bundle},
    {"template_export_to_path", A, kTemplateId, bodies::template_export_to_path},
    {"template_get", S, kId, bodies::template_get},
    {"template_import_bundle", S, kImportBundle, bodies::template_import_bundle},
    {"template_import_inspect", S, kBundleJson, bodies::template_import_inspect},
    {"template_list", S, kNone, bodies::template_list},
    {"template_resolve_placement", S, kResolvePlacement, bodies::template_resolve_placement},
    {"template_save", S, kTemplate, bodies::template_save},
    {"bulk_cancel", S, kNone, bodies::bulk_cancel},
    {"bulk_pick_paths", A, kDirectory, bodies::bulk_pick_paths},
    {"bulk_pin_status", A, kNone, bodies::bulk_pin_status},
    {"bulk_reveal", S, kPath, bodies::bulk_reveal},
    {"bulk_scan", S, kPaths, bodies::bulk_scan},
    {"bulk_sign", A, kBulkSign, bodies::bulk_sign},
    {"auth_change_register_phone", A, kChangePhone, bodies::auth_change_register_phone},
    {"auth_complete_setup", A, kNone, bodies::auth_complete_setup},
    {"auth_login", A, kLogin, bodies::auth_login},
    {"auth_logout", A, kNone, bodies::auth_logout},
    {"auth_register", A, kRegister, bodies::auth_register},
    {"auth_resend_otp", A, kResendOtp, bodies::auth_resend_otp},
    {"auth_verify_mfa", A, kVerifyMfa, bodies::auth_verify_mfa},
    {"auth_verify_setup_otp", A, kVerifySetupOtp, bodies::auth_verify_setup_otp},
    {"forget_account", A, kAccountId, bodies::forget_account},
    {"org_invite_create", A, kInviteCreate, bodies::org_invite_create},
    {"org_invite_revoke", A, kInviteRevoke, bodies::org_invite_revoke},
    {"org_invites", A, kOrgId, bodies::org_invites},
    {"org_list", A, kNone, bodies::org_list},
    {"org_members", A, kOrgId, bodies::org_members},
    {"profile_recent_activity", S, kLimit, bodies::profile_recent_activity},
    {"restore_session", A, kOptionalAccountId, bodies::restore_session},
    {"saved_accounts", A, kNone, bodies::saved_accounts},
    {"security_device_forget", A, kNone, bodies::security_device_forget},
    {"security_device_status", A, kNone, bodies::security_device_status},
    {"security_prefs_get", A, kNone, bodies::security_prefs_get},
    {"security_prefs_set", A, kPrefsSet, bodies::security_prefs_set},
    {"security_step_up_init", A, kMethod, bodies::security_step_up_init},
    {"security_step_up_verify", A, kMethodCode, bodies::security_step_up_verify},
    {"session_status", A, kNone, bodies::session_status},
    {"app_ready", S, kNone, bodies::app_ready},
    {"app_version", S, kNone, bodies::app_version},
    {"check_for_update", A, kNone, bodies::check_for_update},
    {"close_splash", S, kNone, bodies::close_splash},
    {"exit_app", S, kNone, bodies::exit_app},
    {"force_show", S, kNone, bodies::app_ready},
    {"install_update", A, kNone, bodies::install_update},
    {"log_client_error", S, kClientError, bodies::log_client_error},
    {"open_driver_url", S, kUrl, bodies::open_driver_url},
    {"open_external", S, kUrl, bodies::open_external},
    {"open_log_dir", S, kNone, bodies::open_log_dir},
    {"restart_app", S, kNone, bodies::restart_app},
};

// The rows sorted by name, for a lookup by binary search.
const std::vector<const Command*>& by_name() {
  // Built on the first lookup, and C++ makes that initialisation safe when several threads arrive
  // together. The stored pointers stay valid because kCommands lives as long as the program and is
  // const.
  static const std::vector<const Command*> sorted = [] {
    std::vector<const Command*> rows;
    for (const auto& row : kCommands) rows.push_back(&row);
    // Sorts by the same projection and default order that find_command searches with; if the two
    // differed, the binary search could miss existing rows. "force_show" comes before
    // "forget_account", since 'c' sorts before 'g'.
    std::ranges::sort(rows, {}, &Command::name);
    return rows;
  }();
  return sorted;
}

}  // namespace

// The command name goes into the text unchanged, so the message shows which call was rejected.
std::string not_yet_available(std::string_view command) {
  return fmt::format("Bu işlem henüz kullanılamıyor: {}", command);
}

std::string could_not_complete(std::string_view command) {
  return fmt::format("Bu işlem tamamlanamadı: {}", command);
}

// A view of the rows in their written order, not the sorted one; nothing is copied.
std::span<const Command> command_table() { return kCommands; }

// Matches the whole name, case included, and gives nullptr for an unknown one.
const Command* find_command(std::string_view name) {
  const auto& rows = by_name();
  const auto it = std::ranges::lower_bound(rows, name, {}, &Command::name);
  // lower_bound gives the first row not less than the name, which need not be equal: "auth_log"
  // lands on "auth_login" and is turned down by the comparison. A name beyond "verify_folder", the
  // last in order, gives end(), which must be tested before it is dereferenced. Names have to be
  // unique, as only one of two equal rows could be found.
  return it != rows.end() && (*it)->name == name ? *it : nullptr;
}

}  // namespace kalvex::dispatch
