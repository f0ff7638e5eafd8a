#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "app/auth/session_manager.hpp"
#include "app/auth/types.hpp"
#include "base/secret_buffer.hpp"

// The bodies of the security-settings commands: the session length with its
// step-up verification, and this computer's trusted device. A failure is the
// Turkish text the page shows; no text carries a code or a token.
namespace kalvex::commands::security {

using Json = kalvex::auth::Json;
using Reply = std::expected<Json, std::string>;
using kalvex::auth::SessionManager;

Reply security_prefs_get(SessionManager& manager);
Reply security_prefs_set(SessionManager& manager, std::uint32_t days,
                         const std::optional<SecretBuffer>& step_up_token);
Reply security_device_status(SessionManager& manager);
// Always null.
Json security_device_forget(SessionManager& manager);
Reply security_step_up_init(SessionManager& manager, const std::string& method);
Reply security_step_up_verify(SessionManager& manager, const std::string& method,
                              const SecretBuffer& code);

}  // namespace kalvex::commands::security
