#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/auth/types.hpp"

// Readers of the account service's reply bodies. A body is one JSON value
// and nothing but white space after it; keys a record does not list are
// ignored; a listed key met twice, a value of the wrong type or a missing
// required key makes the body unusable (none). Optional values may be null.
namespace kalvex::auth::replies {

std::optional<TokenPair> token_pair(std::string_view body);
std::optional<Profile> profile(std::string_view body);
std::optional<ResendInfo> resend_info(std::string_view body);
std::optional<bool> device_revoked(std::string_view body);  // DeviceRevokeBody.revoked
std::optional<StepUpInit> step_up_init(std::string_view body);
std::optional<SecretBuffer> step_up_token(std::string_view body);  // StepUpVerifyRaw
std::optional<DeviceStatus> device_status(std::string_view body);
std::optional<SecurityPrefs> security_prefs(std::string_view body);

struct LoginRaw {
  std::optional<SecretBuffer> access_token, refresh_token, challenge_token;
  std::optional<std::vector<std::string>> methods;
  std::optional<std::string> masked_phone, expires_at;
  std::optional<bool> setup_required;
};
std::optional<LoginRaw> login_raw(std::string_view body);

struct RegisterRaw {
  std::optional<SecretBuffer> challenge_token, access_token, refresh_token;
  std::optional<std::string> purpose, masked_phone, expires_at;
  std::optional<bool> setup_required;
};
std::optional<RegisterRaw> register_raw(std::string_view body);

// A challenge, tokens, or the text of a reply that has neither.
std::variant<Challenge, TokenPair, std::string> classify(RegisterRaw raw);

// An error reply's body; an unusable one reads as all keys absent.
struct ApiErrorBody {
  std::optional<std::string> error;  // from `error` or `code`
  std::optional<std::string> message;
  std::optional<std::uint64_t> retry_after_seconds;
};
ApiErrorBody api_error_body(std::string_view body);
// The resend call's error body: only `error` (or `code`) and the seconds.
ApiErrorBody resend_error_body(std::string_view body);

}  // namespace kalvex::auth::replies
