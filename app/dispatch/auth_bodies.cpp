/*
 * Connects the sign-in, registration and session rows of the command table to their commands. Each
 * body takes the session manager from the application state, reads its arguments by key and passes
 * on the result. The keys and types read here have to agree with the row's argument list, because
 * the arguments were checked against that list before the body runs. The auth commands other than
 * logout go through answer(), which turns an error text into a rejection.
 */
#include "app/commands/auth/auth_commands.hpp"
#include "app/commands/session/session_commands.hpp"
#include "app/dispatch/bodies.hpp"

namespace kalvex::dispatch::bodies {
namespace {

namespace auth = commands::auth;
namespace session = commands::session;

// Hands out a reference to the one manager held in the application state, so these bodies all act
// on the same session; the pointer must be set before a body runs.
auth::SessionManager& manager(Invocation& in) { return *in.app.state.session; }
std::string text(const Invocation& in, std::string_view key) { return in.args.text(key).value(); }
// Passwords, codes and challenge tokens go straight into a wiped buffer.
SecretBuffer secret(const Invocation& in, std::string_view key) {
  return SecretBuffer::take(in.args.text(key).value());
}

}  // namespace

Outcome auth_login(Invocation& in) {
  return answer(auth::auth_login(manager(in), text(in, "email"), secret(in, "password"),
                                 in.args.optional_boolean("rememberMe").value(),
                                 in.args.boolean("rememberDevice").value()));
}
Outcome auth_verify_mfa(Invocation& in) {
  return answer(auth::auth_verify_mfa(manager(in), secret(in, "challengeToken"), text(in, "method"),
                                      secret(in, "code")));
}
Outcome auth_resend_otp(Invocation& in) {
  return answer(
      auth::auth_resend_otp(manager(in), secret(in, "challengeToken"), text(in, "method")));
}
Outcome auth_register(Invocation& in) {
  return answer(auth::auth_register(manager(in), text(in, "email"), secret(in, "password"),
                                    text(in, "firstName"), text(in, "lastName"), text(in, "phone"),
                                    in.args.optional_boolean("marketingConsent").value(),
                                    in.args.optional_boolean("rememberMe").value()));
}
Outcome auth_verify_setup_otp(Invocation& in) {
  return answer(
      auth::auth_verify_setup_otp(manager(in), secret(in, "challengeToken"), secret(in, "code")));
}
Outcome auth_complete_setup(Invocation& in) {
  return answer(auth::auth_complete_setup(manager(in)));
}
Outcome auth_change_register_phone(Invocation& in) {
  return answer(auth::auth_change_register_phone(manager(in), secret(in, "challengeToken"),
                                                 text(in, "phone")));
}
// Returned without answer(), as are the session commands below.
Outcome auth_logout(Invocation& in) { return auth::auth_logout(manager(in)); }

Outcome restore_session(Invocation& in) {
  // A missing or null "accountId" is passed on as an empty optional, which leaves the choice of
  // account to the command.
  return session::restore_session(manager(in), in.args.optional_text("accountId").value());
}
Outcome session_status(Invocation& in) { return session::session_status(manager(in)); }
Outcome saved_accounts(Invocation& in) { return session::saved_accounts(manager(in)); }
Outcome forget_account(Invocation& in) {
  return session::forget_account(manager(in), text(in, "accountId"));
}

}  // namespace kalvex::dispatch::bodies
