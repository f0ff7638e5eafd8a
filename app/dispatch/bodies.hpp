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

}  // namespace kalvex::dispatch::bodies
