/*
 * Passes session requests to SessionManager and returns the state as JSON, while account lists
 * come straight from accounts::load.
 */
#include "app/commands/session/session_commands.hpp"

#include "app/auth/accounts.hpp"

namespace kalvex::commands::session {

namespace accounts = kalvex::auth::accounts;

Json restore_session(SessionManager& manager, const std::optional<std::string>& account_id) {
  return to_json(manager.restore_session(account_id));
}

Json session_status(SessionManager& manager) { return to_json(manager.session_status()); }

Json saved_accounts(SessionManager&) { return accounts::to_json(accounts::load()); }

Json forget_account(SessionManager& manager, const std::string& account_id) {
  manager.forget_account(account_id);
  // Must be loaded after the manager call; a list taken earlier could still show the forgotten
  // account.
  return accounts::to_json(accounts::load());
}

}  // namespace kalvex::commands::session
