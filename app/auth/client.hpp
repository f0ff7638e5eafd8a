/*
 * Declares the calls to the account service, their HTTP implementation and the tables that turn
 * error replies into AuthError values. Signing in starts with login or register_account, which may
 * answer with a challenge; verify_2fa trades that for a token pair, and resend_otp asks for
 * another code. The access token then opens the account calls, and refresh trades the refresh
 * token for a new pair. For a guarded change, step_up_init and step_up_verify come first, and the
 * token they lead to goes into security_prefs_set. Service and transport failures come back inside
 * the Result.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/auth/error.hpp"
#include "app/auth/replies.hpp"
#include "app/auth/types.hpp"
#include "platform/http/client.hpp"

namespace kalvex::auth {

// The account service's REST API as the session manager uses it. Blocking
// calls; any number may run at once. Tokens are always passed in: the client
// keeps no session of its own.
class AuthApi {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~AuthApi() = default;
  // A null device_token means that no remembered device is known. Success has three outcomes to
  // handle: a challenge, a token pair, or SetupRequired.
  virtual Result<LoginReply> login(std::string_view email, const SecretBuffer& password,
                                   const SecretBuffer* device_token, bool remember_device) = 0;
  virtual Result<RegisterReply> register_account(const RegisterRequest& request) = 0;
  // Takes the challenge token of the registration under way. Success can again be a challenge or a
  // token pair, so the caller goes on with what this call returns.
  virtual Result<RegisterReply> change_register_phone(const SecretBuffer& challenge_token,
                                                      std::string_view phone) = 0;
  virtual Result<TokenPair> complete_setup(const SecretBuffer& access_token) = 0;
  virtual Result<TokenPair> verify_2fa(const SecretBuffer& challenge_token, AuthMethod method,
                                       const SecretBuffer& code) = 0;
  // When the server refuses because it is too early, the error may carry the seconds to wait.
  virtual Result<ResendInfo> resend_otp(const SecretBuffer& challenge_token, AuthMethod method) = 0;
  virtual Result<TokenPair> refresh(const SecretBuffer& refresh_token) = 0;
  // A profile whose e-mail could not name a keychain item is reported as Malformed, so callers can
  // derive an account id from a returned profile.
  virtual Result<Profile> me(const SecretBuffer& access_token) = 0;
  virtual Result<void> set_marketing_consent(const SecretBuffer& access_token, bool consent) = 0;
  virtual Result<bool> device_revoke(const SecretBuffer& access_token,
                                     const SecretBuffer& device_token) = 0;
  // Needs the refresh token but no access token. device_token may be null.
  virtual Result<void> logout(const SecretBuffer& refresh_token,
                              const SecretBuffer* device_token) = 0;
  virtual Result<StepUpInit> step_up_init(const SecretBuffer& access_token,
                                          std::string_view method) = 0;
  virtual Result<SecretBuffer> step_up_verify(const SecretBuffer& access_token,
                                              std::string_view method,
                                              const SecretBuffer& code) = 0;
  virtual Result<DeviceStatus> device_status(const SecretBuffer& access_token,
                                             const SecretBuffer& device_token) = 0;
  virtual Result<SecurityPrefs> security_prefs_get(const SecretBuffer& access_token) = 0;
  // step_up_token may be null. If the server then asks for one, the error is StepUpRequired, and
  // the call can be repeated with the token from step_up_verify.
  virtual Result<SecurityPrefs> security_prefs_set(const SecretBuffer& access_token,
                                                   std::uint32_t days,
                                                   const SecretBuffer* step_up_token) = 0;
};

// AuthApi over HTTPS with JSON bodies under "/api/v2/".
class HttpAuthClient final : public AuthApi {
 public:
  // The base URL may end in slashes, as url() strips them. The HTTP client must not be null, since
  // the first call dereferences it unchecked.
  HttpAuthClient(std::string base_url, std::shared_ptr<const http::Client> http);

  // The base URL without its trailing slashes, then the path.
  std::string url(std::string_view path) const;

  Result<LoginReply> login(std::string_view email, const SecretBuffer& password,
                           const SecretBuffer* device_token, bool remember_device) override;
  Result<RegisterReply> register_account(const RegisterRequest& request) override;
  Result<RegisterReply> change_register_phone(const SecretBuffer& challenge_token,
                                              std::string_view phone) override;
  Result<TokenPair> complete_setup(const SecretBuffer& access_token) override;
  Result<TokenPair> verify_2fa(const SecretBuffer& challenge_token, AuthMethod method,
                               const SecretBuffer& code) override;
  Result<ResendInfo> resend_otp(const SecretBuffer& challenge_token, AuthMethod method) override;
  Result<TokenPair> refresh(const SecretBuffer& refresh_token) override;
  Result<Profile> me(const SecretBuffer& access_token) override;
  Result<void> set_marketing_consent(const SecretBuffer& access_token, bool consent) override;
  Result<bool> device_revoke(const SecretBuffer& access_token,
                             const SecretBuffer& device_token) override;
  Result<void> logout(const SecretBuffer& refresh_token, const SecretBuffer* device_token) override;
  Result<StepUpInit> step_up_init(const SecretBuffer& access_token,
                                  std::string_view method) override;
  Result<SecretBuffer> step_up_verify(const SecretBuffer& access_token, std::string_view method,
                                      const SecretBuffer& code) override;
  Result<DeviceStatus> device_status(const SecretBuffer& access_token,
                                     const SecretBuffer& device_token) override;
  Result<SecurityPrefs> security_prefs_get(const SecretBuffer& access_token) override;
  Result<SecurityPrefs> security_prefs_set(const SecretBuffer& access_token, std::uint32_t days,
                                           const SecretBuffer* step_up_token) override;

 private:
  // Defined in the source file, so the layout of a request can change without touching users of
  // this header.
  struct Call;
  Result<http::Response> send(const Call& call) const;

  // Neither member changes after construction, and the calls keep their working state in locals.
  // Overlapping calls therefore share only the HTTP client, which must itself allow concurrent
  // sends.
  std::string base_url_;
  std::shared_ptr<const http::Client> http_;
};

namespace client {

// The registration calls' error: the server's code first, else the status.
AuthError map_account_error(std::uint16_t status, replies::ApiErrorBody body);
// The security preferences' error: the step-up codes first, else the status.
AuthError map_security_prefs_error(std::uint16_t status, const replies::ApiErrorBody& body);
// The step-up calls' errors, by their own tables.
AuthError map_step_up_init_error(std::uint16_t status, const replies::ApiErrorBody& body);
// Unlike the table for step_up_init, this one also gives 410 and 423 meanings of their own when no
// known code is present.
AuthError map_step_up_verify_error(std::uint16_t status, const replies::ApiErrorBody& body);

}  // namespace client

}  // namespace kalvex::auth
