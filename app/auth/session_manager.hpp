#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <variant>

#include "app/auth/client.hpp"
#include "app/auth/error.hpp"
#include "app/auth/token_store.hpp"
#include "app/auth/types.hpp"

namespace kalvex::auth {

// How completing a registration's setup ended.
struct SetupPending {
  AuthError error;  // the server has not accepted the setup yet; it may be retried
};
struct SetupFailed {
  AuthError error;
};
using SetupResult = std::variant<SessionState, SetupPending, SetupFailed>;

// A registration's first answer: a phone code to confirm, or the setup's end.
using RegisterResult = std::variant<Challenge, SetupResult>;

// The one holder of the signed-in session. The access token lives in memory;
// refresh and trusted-device tokens only in the keychain (TokenStore).
// Refreshes are single-flight: one permit, taken before the field lock, and a
// generation counter so that callers who raced on one expired token share
// the first caller's new token, and a refresh that ends after a login,
// logout or restore changes nothing. Every method blocks its thread; call
// them from tasks, never from the GUI thread.
class SessionManager {
 public:
  SessionManager(std::unique_ptr<AuthApi> client, std::unique_ptr<TokenStore> store);

  struct SeenToken {
    SecretBuffer token;
    std::uint64_t generation;
    std::optional<std::string> account;  // the session's account id
  };

  // The account API, for calls made under with_fresh_token.
  AuthApi& client() { return *client_; }

  std::optional<SecretBuffer> access_token() const;
  Result<SeenToken> access_token_with_generation() const;
  SessionState session_status() const;
  std::uint64_t generation() const;
  std::optional<std::string> current_device_key() const;

  std::optional<SecretBuffer> refresh_access_token();
  std::optional<SecretBuffer> refresh_access_token_seen(std::uint64_t seen_generation,
                                                        const std::optional<std::string>& account);

  // One refresh and one retry when the call reports an expired session.
  template <class T>
  Result<T> with_fresh_token(const std::function<Result<T>(const SecretBuffer&)>& call) {
    auto seen = access_token_with_generation();
    if (!seen) return std::unexpected(seen.error());
    Result<T> first = call(seen->token);
    if (first || first.error().kind != AuthErrorKind::SessionExpired) return first;
    const auto fresh = refresh_access_token_seen(seen->generation, seen->account);
    if (!fresh) return std::unexpected(AuthError::of(AuthErrorKind::SessionExpired));
    return call(*fresh);
  }

  Result<SessionState> finalize(const TokenPair& pair);
  SetupResult complete_setup_with(const TokenPair& pair);
  void session_expired_cleanup(std::string_view key);
  void set_pending_marketing_consent(bool consent);
  void flush_marketing_consent();

  // The command-level flows.
  Result<LoginOutcome> login(std::string_view email, const SecretBuffer& password, bool remember_me,
                             bool remember_device);
  Result<SessionState> verify_mfa(const SecretBuffer& challenge_token, AuthMethod method,
                                  const SecretBuffer& code);
  Result<ResendInfo> resend_otp(const SecretBuffer& challenge_token, AuthMethod method);
  Result<RegisterResult> register_account(RegisterRequest request, bool remember_me,
                                          bool marketing_consent);
  Result<SetupResult> verify_registration_otp(const SecretBuffer& challenge_token,
                                              const SecretBuffer& code);
  // None when no registration is waiting for its setup.
  std::optional<SetupResult> complete_pending_setup();
  Result<RegisterReply> change_register_phone(const SecretBuffer& challenge_token,
                                              std::string_view phone);
  SessionState restore_session(const std::optional<std::string>& account_id);
  void logout();
  // The security settings, each one call under with_fresh_token. Neither the
  // step-up code nor its token is kept.
  Result<SecurityPrefs> security_prefs();
  Result<SecurityPrefs> set_security_prefs(std::uint32_t days, const SecretBuffer* step_up_token);
  // Untrusted, without a request, when nobody is signed in or this computer
  // holds no device token (or the keychain cannot say).
  Result<DeviceStatus> device_status();
  // Revokes this computer's device token if it can and deletes it always;
  // the refresh token, the saved account and the session stay.
  void forget_device();
  Result<StepUpInit> step_up_init(std::string_view method);
  Result<SecretBuffer> step_up_verify(std::string_view method, const SecretBuffer& code);

  // Deletes a saved account's refresh token and entry; an id that is not
  // saved changes nothing. The session and the device token stay.
  void forget_account(std::string_view account_id);

 private:
  struct Inner {
    std::optional<SessionState> session;
    std::optional<SecretBuffer> access_token;
    std::optional<TokenPair> pending_setup;
    std::uint64_t generation = 0;
    std::optional<bool> pending_marketing_consent;
  };
  static std::optional<std::string> session_account(const Inner& inner);
  static std::optional<SecretBuffer> token_if_same_account(const Inner& inner,
                                                           const std::optional<std::string>& seen);
  void install_session(Inner& inner, const SessionState& state, const SecretBuffer& access);
  std::optional<SecretBuffer> load_quietly(std::string_view key) const;
  SessionState restore_locked(Inner& inner, const std::optional<std::string>& account_id);

  std::unique_ptr<AuthApi> client_;
  std::unique_ptr<TokenStore> store_;
  mutable std::mutex inner_mutex_;
  Inner inner_;
  std::binary_semaphore refresh_gate_{1};
  std::atomic<bool> remember_me_{false};
  std::atomic<bool> remember_device_{false};
};

}  // namespace kalvex::auth
