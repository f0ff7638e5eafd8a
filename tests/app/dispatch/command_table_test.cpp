/*
 * Pins the command table to a written list, so that a changed name, argument, type, mode or
 * position shows up as a test failure. row_text turns a table row into the same one-line notation
 * as kExpected, which lets the whole table be compared as text. A second test feeds the table's
 * own names back into find_command and then tries near misses, which must find nothing.
 */
#include "app/dispatch/command_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvex::dispatch {
namespace {

// The page's command table as the interface document gives it: name, mode,
// then each argument as key:type, "?" marking an optional one.
constexpr std::string_view kExpected[] = {
    "telemetry_consent_status sync",
    "telemetry_set_consent sync consent:bool",
    "driver_status async",
    "host_platform sync",
    "list_certificates async",
    "pick_pkcs11_module async",
    "set_manual_module_path async path:text",
    "token_status async",
    "trust_root_add sync derB64:text",
    "trust_root_preview_file async",
    "trust_root_preview_url async url:text",
    "trust_root_remove sync fileName:text",
    "trust_roots_list sync",
    "verify_document async path:text? originalPath:text?",
    "verify_folder async dir:text?",
    "default_tsa_endpoints sync",
    "open_pdf async path:text?",
    "preview_appearance sync policy:record widthPt:number heightPt:number",
    "sign_pdf async request:record progress:channel",
    "store_signature_logo sync pngBase64:text",
    "tsa_clear_custom_credential sync url:text",
    "tsa_presets sync",
    "tsa_set_custom_credential sync url:text username:text password:text",
    "tsa_test_connection async url:text username:text? password:text?",
    "person_delete sync id:text",
    "person_get sync id:text",
    "person_list sync",
    "person_save sync person:record",
    "template_delete sync id:text",
    "template_doc_link_forget sync templateId:text",
    "template_doc_link_get sync templateId:text",
    "template_doc_link_set sync templateId:text path:text sha256:text?",
    "template_export_bundle sync templateId:text",
    "template_export_to_path async templateId:text",
    "template_get sync id:text",
    "template_import_bundle sync bundleJson:text resolution:choice allowChecksumMismatch:bool",
    "template_import_inspect sync bundleJson:text",
    "template_list sync",
    "template_resolve_placement sync templateId:text roleName:text signerSubjectDn:text "
    "signerIssuerDn:text",
    "template_save sync template:record",
    "bulk_cancel sync",
    "bulk_pick_paths async directory:bool",
    "bulk_pin_status async",
    "bulk_reveal sync path:text",
    "bulk_scan sync paths:texts",
    "bulk_sign async args:record channel:channel",
    "auth_change_register_phone async challengeToken:text phone:text",
    "auth_complete_setup async",
    "auth_login async email:text password:text rememberMe:bool? rememberDevice:bool",
    "auth_logout async",
    "auth_register async email:text password:text firstName:text lastName:text phone:text "
    "marketingConsent:bool? rememberMe:bool?",
    "auth_resend_otp async challengeToken:text method:text",
    "auth_verify_mfa async challengeToken:text method:text code:text",
    "auth_verify_setup_otp async challengeToken:text code:text",
    "forget_account async accountId:text",
    "org_invite_create async orgId:text email:text acknowledged:bool",
    "org_invite_revoke async orgId:text inviteId:text",
    "org_invites async orgId:text",
    "org_list async",
    "org_members async orgId:text",
    "profile_recent_activity sync limit:u32?",
    "restore_session async accountId:text?",
    "saved_accounts async",
    "security_device_forget async",
    "security_device_status async",
    "security_prefs_get async",
    "security_prefs_set async days:u32 stepUpToken:text?",
    "security_step_up_init async method:text",
    "security_step_up_verify async method:text code:text",
    "session_status async",
    "app_ready sync",
    "app_version sync",
    "check_for_update async",
    "close_splash sync",
    "exit_app sync",
    "force_show sync",
    "install_update async",
    "log_client_error sync message:text stack:text? url:text? line:u32? col:u32?",
    "open_driver_url sync url:text",
    "open_external sync url:text",
    "open_log_dir sync",
    "restart_app sync",
};

// Builds the line from the name, the mode and then the arguments in the row's own order. A sync
// row with a required text key path and an optional text key sha256, for example, ends in "sync
// path:text sha256:text?".
std::string row_text(const Command& row) {
  // Indexed by the numeric value of the argument's type, so the order here has to follow the
  // enumerators: u32 must have the value 3 to print as "u32". A type added to the enum needs its
  // word at the same position, otherwise the lookup picks a wrong word or reads past the eight
  // entries.
  static constexpr std::string_view kTypes[] = {"text",  "bool",   "number",  "u32",
                                                "texts", "record", "channel", "choice"};
  std::string out(row.name);
  out.append(row.mode == Mode::Sync ? " sync" : " async");
  for (const auto& spec : row.args) {
    out.append(" ").append(spec.key).append(":").append(kTypes[static_cast<int>(spec.type)]);
    if (spec.optional) out.append("?");
  }
  return out;
}

TEST(CommandTable, HoldsThe82CommandsWithTheirKeysTypesAndModes) {
  std::vector<std::string> rows;
  int sync = 0;
  for (const auto& row : command_table()) {
    rows.push_back(row_text(row));
    // The comparison gives 1 for a sync row and 0 for an async one, so the sum is the number of
    // sync rows; of 82 rows, 41 sync leaves 41 async.
    sync += row.mode == Mode::Sync;
  }
  // Vector equality also compares order, so moving a row fails just like changing one. A new
  // command needs its line at the matching place in kExpected and new counts below.
  EXPECT_EQ(rows, std::vector<std::string>(std::begin(kExpected), std::end(kExpected)));
  EXPECT_EQ(rows.size(), 82u);
  EXPECT_EQ(sync, 41);
}

TEST(CommandTable, FindsANameOnlyWhenItMatchesExactly) {
  for (const auto& row : command_table()) {
    // Asserted, not just expected, because the next line dereferences the result.
    ASSERT_NE(find_command(row.name), nullptr) << row.name;
    EXPECT_EQ(find_command(row.name)->name, row.name);
  }
  // The near misses cover a different case, one letter too few, one too many, a space at either
  // end and the empty name. A lookup that folded case, trimmed or matched by prefix would fail
  // here.
  for (const auto name : {"App_ready", "app_read", "app_readyy", "app_ready ", " app_ready", "",
                          "plugin:event|listen"}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace kalvex::dispatch
