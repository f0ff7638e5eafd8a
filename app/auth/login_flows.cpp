// The sign-in, second-factor and registration flows of SessionManager.
#include "app/auth/accounts.hpp"
#include "app/auth/session_manager.hpp"

namespace kalvex::auth {
namespace {

// Strips blanks at both ends and keeps inner ones: in "  a b " the first kept index is 2 and the
// last 4, so 4 - 2 + 1 = 3 characters remain. All-blank text returns early, which keeps npos out
// of that sum.
std::string trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlank) - first + 1));
}

}  // namespace

// Tokens are finalized into a session, a challenge goes back to the caller for verify_mfa, and any
// other reply becomes SetupRequired with no session installed. Both choices are stored first
// because finalize reads remember_me_ and verify_mfa reads remember_device_; neither gets them as
// an argument.
Result<LoginOutcome> SessionManager::login(std::string_view email, const SecretBuffer& password,
                                           bool remember_me, bool remember_device) {
  remember_me_.store(remember_me);
  remember_device_.store(remember_device);
  // An e-mail whose id could name another kind of keychain item sends none.
  const std::string id = accounts::account_id(email);
  const auto device = accounts::is_keychain_name(id) ? load_quietly(id + "::device") : std::nullopt;
  auto reply = client_->login(email, password, device ? &*device : nullptr, remember_device);
  if (!reply) return std::unexpected(reply.error());
  if (auto* pair = std::get_if<TokenPair>(&*reply)) {
    auto state = finalize(*pair);
    if (!state) return std::unexpected(state.error());
    return *state;
  }
  if (auto* challenge = std::get_if<Challenge>(&*reply)) return std::move(*challenge);
  return SetupRequired{};
}

// The device key is built from the e-mail in the profile that finalize fetched, so a session must
// exist before the device token can be filed.
Result<SessionState> SessionManager::verify_mfa(const SecretBuffer& challenge_token,
                                                AuthMethod method, const SecretBuffer& code) {
  auto pair = client_->verify_2fa(challenge_token, method, code);
  if (!pair) return std::unexpected(pair.error());
  auto state = finalize(*pair);
  if (!state) return std::unexpected(state.error());
  // The device token lets later logins skip the second factor, so it is kept
  // only when the user asked this computer to be remembered.
  if (pair->device_token && remember_device_.load()) {
    (void)store_->store_refresh(accounts::account_id(state->email) + "::device",
                                *pair->device_token);
  }
  return *state;
}

Result<ResendInfo> SessionManager::resend_otp(const SecretBuffer& challenge_token,
                                              AuthMethod method) {
  return client_->resend_otp(challenge_token, method);
}

// The consent is parked before the request because sending it needs an access token.
// complete_setup_with flushes it at the end, also when a phone code comes in between.
Result<RegisterResult> SessionManager::register_account(RegisterRequest request, bool remember_me,
                                                        bool marketing_consent) {
  remember_me_.store(remember_me);
  set_pending_marketing_consent(marketing_consent);
  request.email = trimmed(request.email);
  request.first_name = trimmed(request.first_name);
  request.last_name = trimmed(request.last_name);
  request.phone = trimmed(request.phone);
  auto reply = client_->register_account(request);
  if (!reply) return std::unexpected(reply.error());
  if (auto* challenge = std::get_if<Challenge>(&*reply)) return std::move(*challenge);
  // With the challenge ruled out the reply must hold a TokenPair; std::get throws on anything
  // else.
  return complete_setup_with(std::get<TokenPair>(*reply));
}

// Carries on where register_account returned a challenge. It takes no remember-me choice or
// consent of its own, so the values stored by then apply.
Result<SetupResult> SessionManager::verify_registration_otp(const SecretBuffer& challenge_token,
                                                            const SecretBuffer& code) {
  auto pair = client_->verify_2fa(challenge_token, AuthMethod::PhoneOtp, code);
  if (!pair) return std::unexpected(pair.error());
  return complete_setup_with(*pair);
}

// Retries the setup with the tokens that a SetupPending or SetupFailed left behind; none means
// nothing is pending. They are copied out so that the lock is released before complete_setup_with,
// which takes inner_mutex_ itself.
std::optional<SetupResult> SessionManager::complete_pending_setup() {
  std::optional<TokenPair> pending;
  {
    std::lock_guard lock(inner_mutex_);
    if (inner_.pending_setup) pending = copy_pair(*inner_.pending_setup);
  }
  if (!pending) return std::nullopt;
  return complete_setup_with(*pending);
}

Result<RegisterReply> SessionManager::change_register_phone(const SecretBuffer& challenge_token,
                                                            std::string_view phone) {
  return client_->change_register_phone(challenge_token, trimmed(phone));
}

}  // namespace kalvex::auth
