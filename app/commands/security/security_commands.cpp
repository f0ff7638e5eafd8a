/*
 * Connects the page's security settings to SessionManager: each function makes one manager call
 * and turns the outcome into JSON or an error text. The simple results share as_reply, which
 * converts both the value and the error; forgetting the device has no outcome to report, and
 * step-up verification builds its own object around the token.
 */
#include "app/commands/security/security_commands.hpp"

#include "app/commands/auth/user_message.hpp"

namespace kalvex::commands::security {
namespace {

// Fits any T that auth::to_json accepts; the value is read only once the error has been ruled out.
template <class T>
Reply as_reply(const kalvex::auth::Result<T>& result) {
  if (!result) return std::unexpected(commands::auth::user_message(result.error()));
  return kalvex::auth::to_json(*result);
}

}  // namespace

Reply security_prefs_get(SessionManager& manager) { return as_reply(manager.security_prefs()); }

Reply security_prefs_set(SessionManager& manager, std::uint32_t days,
                         const std::optional<SecretBuffer>& step_up_token) {
  // An absent token becomes a null pointer. Otherwise the pointer refers to the caller's buffer,
  // with no copy made here, and is valid no longer than that buffer.
  return as_reply(manager.set_security_prefs(days, step_up_token ? &*step_up_token : nullptr));
}

Reply security_device_status(SessionManager& manager) { return as_reply(manager.device_status()); }

Json security_device_forget(SessionManager& manager) {
  manager.forget_device();
  return nullptr;
}

Reply security_step_up_init(SessionManager& manager, const std::string& method) {
  return as_reply(manager.step_up_init(method));
}

// The step-up token goes to the page, which hands it back once to
// security_prefs_set; the reply's copy is the only one left here.
Reply security_step_up_verify(SessionManager& manager, const std::string& method,
                              const SecretBuffer& code) {
  auto token = manager.step_up_verify(method, code);
  if (!token) return std::unexpected(commands::auth::user_message(token.error()));
  return Json{{"step_up_token", std::string(token->view())}};
}

}  // namespace kalvex::commands::security
