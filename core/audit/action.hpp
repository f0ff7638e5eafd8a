#pragma once

#include <string_view>

namespace kalvex::audit {

// What an audit entry records. Every name belongs to the file format, also
// those that nothing writes today, and the order is part of it.
enum class AuditAction {
  HelperStarted,
  HelperStopped,
  ListCerts,
  Sign,
  SignPdf,
  PinPromptShown,
  PinPromptCancelled,
  LoginFailed,
  TokenNotFound,
  AutostartEnabled,
  AutostartDisabled,
  UpdateAvailable,
  UpdateInstalled,
  UpdateFailed,
  ManualPkcs11ModuleApproved,
  ManualPkcs11ModuleAutoloaded,
};

// The text written in the `action` column: "helper_started", "sign_pdf", ...
std::string_view action_name(AuditAction action);

}  // namespace kalvex::audit
