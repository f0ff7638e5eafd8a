#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/auth/error.hpp"
#include "app/auth/types.hpp"

namespace kalvex::commands::auth {

// The Turkish sentence the page shows for an account error.
std::string user_message(const kalvex::auth::AuthError& error);

// "totp" or "phone_otp"; passkeys and anything else are refused with the text
// the page shows.
std::expected<kalvex::auth::AuthMethod, std::string> parse_method(std::string_view text);

}  // namespace kalvex::commands::auth
