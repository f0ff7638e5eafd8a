#pragma once

#include "app/dispatch/command.hpp"

// The bodies the command table connects, each reading its checked arguments
// and borrowing what it needs from the application.
namespace kalvex::dispatch::bodies {

// Window, link and diagnostics commands.
Outcome app_ready(Invocation& in);  // force_show too
Outcome close_splash(Invocation& in);
Outcome app_version(Invocation& in);
Outcome exit_app(Invocation& in);
Outcome open_external(Invocation& in);
Outcome open_driver_url(Invocation& in);
Outcome open_log_dir(Invocation& in);
Outcome log_client_error(Invocation& in);

// Update commands: check, install, restart.
Outcome check_for_update(Invocation& in);
Outcome install_update(Invocation& in);
Outcome restart_app(Invocation& in);

// Error-report consent.
Outcome telemetry_consent_status(Invocation& in);
Outcome telemetry_set_consent(Invocation& in);

// Token and driver commands.
Outcome driver_status(Invocation& in);
Outcome host_platform(Invocation& in);
Outcome list_certificates(Invocation& in);
Outcome token_status(Invocation& in);
Outcome pick_pkcs11_module(Invocation& in);
Outcome set_manual_module_path(Invocation& in);

// Template, person, document-link, placement and bundle commands.
Outcome template_list(Invocation& in);
Outcome template_get(Invocation& in);
Outcome template_save(Invocation& in);
Outcome template_delete(Invocation& in);
Outcome person_list(Invocation& in);
Outcome person_get(Invocation& in);
Outcome person_save(Invocation& in);
Outcome person_delete(Invocation& in);
Outcome template_doc_link_get(Invocation& in);
Outcome template_doc_link_set(Invocation& in);
Outcome template_doc_link_forget(Invocation& in);
Outcome template_resolve_placement(Invocation& in);
Outcome template_export_bundle(Invocation& in);
Outcome template_export_to_path(Invocation& in);
Outcome template_import_inspect(Invocation& in);
Outcome template_import_bundle(Invocation& in);

// Opening, logos, preview and signing of one PDF.
Outcome open_pdf(Invocation& in);
Outcome store_signature_logo(Invocation& in);
Outcome preview_appearance(Invocation& in);
Outcome sign_pdf(Invocation& in);

// Bulk signing around a run: picking, scanning, PIN state, cancel, results.
Outcome bulk_pick_paths(Invocation& in);
Outcome bulk_scan(Invocation& in);
Outcome bulk_pin_status(Invocation& in);
Outcome bulk_cancel(Invocation& in);
Outcome bulk_reveal(Invocation& in);
Outcome bulk_sign(Invocation& in);

// Offline verification of one file or of one folder level.
Outcome verify_document(Invocation& in);
Outcome verify_folder(Invocation& in);

// Sign-in, registration and session commands.
Outcome auth_login(Invocation& in);
Outcome auth_verify_mfa(Invocation& in);
Outcome auth_resend_otp(Invocation& in);
Outcome auth_register(Invocation& in);
Outcome auth_verify_setup_otp(Invocation& in);
Outcome auth_complete_setup(Invocation& in);
Outcome auth_change_register_phone(Invocation& in);
Outcome auth_logout(Invocation& in);
Outcome restore_session(Invocation& in);
Outcome session_status(Invocation& in);
Outcome saved_accounts(Invocation& in);
Outcome forget_account(Invocation& in);

// Security settings: session length with step-up, this computer's device.
Outcome security_prefs_get(Invocation& in);
Outcome security_prefs_set(Invocation& in);
Outcome security_device_status(Invocation& in);
Outcome security_device_forget(Invocation& in);
Outcome security_step_up_init(Invocation& in);
Outcome security_step_up_verify(Invocation& in);

// Organisations, their members and invitations; the profile's signatures.
Outcome org_list(Invocation& in);
Outcome org_members(Invocation& in);
Outcome org_invites(Invocation& in);
Outcome org_invite_create(Invocation& in);
Outcome org_invite_revoke(Invocation& in);
Outcome profile_recent_activity(Invocation& in);

// The trust-root list, previews and the user's store of extra roots.
Outcome trust_roots_list(Invocation& in);
Outcome trust_root_preview_file(Invocation& in);
Outcome trust_root_preview_url(Invocation& in);
Outcome trust_root_add(Invocation& in);
Outcome trust_root_remove(Invocation& in);

// Timestamp authority lists, stored credentials and the connection test.
Outcome tsa_presets(Invocation& in);
Outcome default_tsa_endpoints(Invocation& in);
Outcome tsa_set_custom_credential(Invocation& in);
Outcome tsa_clear_custom_credential(Invocation& in);
Outcome tsa_test_connection(Invocation& in);

}  // namespace kalvex::dispatch::bodies
