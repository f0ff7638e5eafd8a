/*
 * Maps an audit action to its log text by using the enumerator's value as an index.
 */
#include "core/audit/action.hpp"

#include <array>

namespace kalvex::audit {

std::string_view action_name(AuditAction action) {
  // Must keep the enum's order and length; inserting a name in one place only would shift the
  // later ones.
  static constexpr std::array<std::string_view, 16> kNames = {
      "helper_started",
      "helper_stopped",
      "list_certs",
      "sign",
      "sign_pdf",
      "pin_prompt_shown",
      "pin_prompt_cancelled",
      "login_failed",
      "token_not_found",
      "autostart_enabled",
      "autostart_disabled",
      "update_available",
      "update_installed",
      "update_failed",
      "manual_pkcs11_module_approved",
      "manual_pkcs11_module_autoloaded",
  };
  // at() throws std::out_of_range for a value past 15.
  return kNames.at(static_cast<std::size_t>(action));
}

}  // namespace kalvex::audit
