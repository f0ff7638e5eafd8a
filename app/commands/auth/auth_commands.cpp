/*
 * Runs one SessionManager operation for each command and turns its result into a Reply: JSON on
 * success, a sentence for the page on failure. Method names pass through parse_method before the
 * manager is called, so a refused name never reaches it. A setup that is still pending takes one
 * of two roads: finish_setup returns it as a success the page can continue from, while
 * auth_register reports it as a failure. Session state stays in the manager and nothing is kept
 * here between calls.
 */
#include "app/commands/auth/auth_commands.hpp"

#include "app/commands/auth/user_message.hpp"

namespace kalvex::commands::auth {
namespace {

using namespace kalvex::auth;

Reply setup_reply(const SetupResult& result) {
  auto outcome = finish_setup(result);
  if (!outcome) return std::unexpected(outcome.error());
  return to_json(*outcome);
}

}  // namespace

std::expected<SetupOutcome, std::string> finish_setup(const SetupResult& result) {
  if (const auto* state = std::get_if<SessionState>(&result)) return *state;
  if (const auto* pending = std::get_if<SetupPending>(&result)) {
    return CompletePending{user_message(pending->error)};
  }
  // The two tests above leave SetupFailed as the one alternative expected here. An alternative
  // added to SetupResult needs its own test before this line, or std::get throws.
  return std::unexpected(user_message(std::get<SetupFailed>(result).error));
}

Reply auth_login(SessionManager& manager, const std::string& email, const SecretBuffer& password,
                 std::optional<bool> remember_me, bool remember_device) {
  auto outcome = manager.login(email, password, remember_me.value_or(false), remember_device);
  if (!outcome) return std::unexpected(user_message(outcome.error()));
  return to_json(*outcome);
}

Reply auth_verify_mfa(SessionManager& manager, const SecretBuffer& challenge_token,
                      const std::string& method, const SecretBuffer& code) {
  const auto parsed = parse_method(method);
  if (!parsed) return std::unexpected(parsed.error());
  auto state = manager.verify_mfa(challenge_token, *parsed, code);
  if (!state) return std::unexpected(user_message(state.error()));
  return to_json(*state);
}

Reply auth_resend_otp(SessionManager& manager, const SecretBuffer& challenge_token,
                      const std::string& method) {
  const auto parsed = parse_method(method);
  if (!parsed) return std::unexpected(parsed.error());
  auto info = manager.resend_otp(challenge_token, *parsed);
  if (!info) return std::unexpected(user_message(info.error()));
  return to_json(*info);
}

Reply auth_register(SessionManager& manager, const std::string& email, SecretBuffer password,
                    const std::string& first_name, const std::string& last_name,
                    const std::string& phone, std::optional<bool> marketing_consent,
                    std::optional<bool> remember_me) {
  // The password arrives by value and is moved into the request, so no second copy of it is made
  // here.
  RegisterRequest request{email, std::move(password), first_name, last_name, phone};
  // An absent choice counts as false for both flags, so consent is passed on only when it was
  // given explicitly.
  auto result = manager.register_account(std::move(request), remember_me.value_or(false),
                                         marketing_consent.value_or(false));
  if (!result) return std::unexpected(user_message(result.error()));
  // The result nests one variant in another: either a Challenge, or a SetupResult that in turn
  // holds the signed-in state, the pending error or the failure.
  if (auto* challenge = std::get_if<Challenge>(&*result)) {
    return to_json(RegisterOutcome{std::move(*challenge)});
  }
  const auto& setup = std::get<SetupResult>(*result);
  if (const auto* state = std::get_if<SessionState>(&setup)) {
    return to_json(RegisterOutcome{*state});
  }
  // Here a setup the server has not accepted yet fails the command too.
  const auto* pending = std::get_if<SetupPending>(&setup);
  return std::unexpected(
      user_message(pending ? pending->error : std::get<SetupFailed>(setup).error));
}

Reply auth_verify_setup_otp(SessionManager& manager, const SecretBuffer& challenge_token,
                            const SecretBuffer& code) {
  auto result = manager.verify_registration_otp(challenge_token, code);
  if (!result) return std::unexpected(user_message(result.error()));
  return setup_reply(*result);
}

Reply auth_complete_setup(SessionManager& manager) {
  const auto result = manager.complete_pending_setup();
  // An empty result carries no error of its own, so the expired-session sentence stands in and
  // asks the user to sign in again.
  if (!result) return std::unexpected(user_message(AuthError::of(AuthErrorKind::SessionExpired)));
  return setup_reply(*result);
}

Reply auth_change_register_phone(SessionManager& manager, const SecretBuffer& challenge_token,
                                 const std::string& phone) {
  auto reply = manager.change_register_phone(challenge_token, phone);
  if (!reply) return std::unexpected(user_message(reply.error()));
  // Only a Challenge lets the page go on to the next code; anything else in the reply fails the
  // command.
  if (const auto* challenge = std::get_if<Challenge>(&*reply)) return to_json(*challenge);
  return std::unexpected(user_message(AuthError::malformed("change-phone returned tokens")));
}

Json auth_logout(SessionManager& manager) {
  manager.logout();
  return nullptr;
}

}  // namespace kalvex::commands::auth
