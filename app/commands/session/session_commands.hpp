#pragma once

#include <optional>
#include <string>

#include "app/auth/session_manager.hpp"
#include "app/auth/types.hpp"

// The bodies of the session commands. None fails: every keychain, file or
// service problem ends in a signed-out state or is ignored.
namespace kalvex::commands::session {

using Json = kalvex::auth::Json;
using kalvex::auth::SessionManager;

// SessionState; `account_id` is the saved account the user picked, or none.
Json restore_session(SessionManager& manager, const std::optional<std::string>& account_id);
Json session_status(SessionManager& manager);
// The saved accounts, most recent first.
Json saved_accounts(SessionManager& manager);
// The saved accounts left.
Json forget_account(SessionManager& manager, const std::string& account_id);

}  // namespace kalvex::commands::session
