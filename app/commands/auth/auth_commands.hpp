#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/auth/session_manager.hpp"
#include "app/auth/types.hpp"
#include "base/secret_buffer.hpp"

// The bodies of the sign-in, second-factor, registration and sign-out
// commands. Arguments come as the dispatcher read them (secrets already in
// SecretBuffer); a failure is the Turkish text the page shows.
namespace kalvex::commands::auth {

using Json = kalvex::auth::Json;
using Reply = std::expected<Json, std::string>;
using kalvex::auth::SessionManager;

Reply auth_login(SessionManager& manager, const std::string& email, const SecretBuffer& password,
                 std::optional<bool> remember_me, bool remember_device);
Reply auth_verify_mfa(SessionManager& manager, const SecretBuffer& challenge_token,
                      const std::string& method, const SecretBuffer& code);
Reply auth_resend_otp(SessionManager& manager, const SecretBuffer& challenge_token,
                      const std::string& method);
Reply auth_register(SessionManager& manager, const std::string& email, SecretBuffer password,
                    const std::string& first_name, const std::string& last_name,
                    const std::string& phone, std::optional<bool> marketing_consent,
                    std::optional<bool> remember_me);
Reply auth_verify_setup_otp(SessionManager& manager, const SecretBuffer& challenge_token,
                            const SecretBuffer& code);
Reply auth_complete_setup(SessionManager& manager);
Reply auth_change_register_phone(SessionManager& manager, const SecretBuffer& challenge_token,
                                 const std::string& phone);
// Always null.
Json auth_logout(SessionManager& manager);

// A signed-in setup, or its pending state with the text to show; a failed
// setup is the command's failure.
std::expected<kalvex::auth::SetupOutcome, std::string> finish_setup(
    const kalvex::auth::SetupResult& result);

}  // namespace kalvex::commands::auth
