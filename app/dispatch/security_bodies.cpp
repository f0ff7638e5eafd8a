/*
 * Adapts the account security commands to the dispatcher: each body unwraps the arguments the
 * dispatcher has already checked, adds the process's session manager and returns the command's
 * result as an Outcome. Codes and step-up tokens travel as SecretBuffer rather than as plain
 * strings.
 */
#include "app/commands/security/security_commands.hpp"
#include "app/dispatch/bodies.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace security = commands::security;

security::SessionManager& manager(Invocation& in) { return *in.app.state.session; }
std::string text(const Invocation& in, std::string_view key) { return in.args.text(key).value(); }

}  // namespace

Outcome security_prefs_get(Invocation& in) {
  return answer(security::security_prefs_get(manager(in)));
}
Outcome security_prefs_set(Invocation& in) {
  // The step-up token and the code go straight into wiped buffers.
  std::optional<SecretBuffer> step_up;
  // A missing token leaves step_up empty, and the command receives that absence instead of an
  // empty secret.
  if (auto token = in.args.optional_text("stepUpToken").value()) {
    step_up = SecretBuffer::take(std::move(*token));
  }
  return answer(security::security_prefs_set(manager(in), in.args.u32("days").value(), step_up));
}
Outcome security_device_status(Invocation& in) {
  return answer(security::security_device_status(manager(in)));
}
Outcome security_device_forget(Invocation& in) {
  return security::security_device_forget(manager(in));
}
Outcome security_step_up_init(Invocation& in) {
  return answer(security::security_step_up_init(manager(in), text(in, "method")));
}
Outcome security_step_up_verify(Invocation& in) {
  // The code is moved from the temporary that text() returns, so no named string is left holding
  // it.
  return answer(security::security_step_up_verify(
      manager(in), text(in, "method"), SecretBuffer::take(in.args.text("code").value())));
}

}  // namespace kalvex::dispatch::bodies
