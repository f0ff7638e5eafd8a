#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/secret_buffer.hpp"

// The records the account service answers with and those the account
// commands return to the page.
namespace kalvex::auth {

using Json = nlohmann::ordered_json;

SecretBuffer copy_secret(const SecretBuffer& secret);
SecretBuffer secret_of(std::string_view text);

struct TokenPair {
  SecretBuffer access_token;
  SecretBuffer refresh_token;
  std::optional<SecretBuffer> device_token;
};
TokenPair copy_pair(const TokenPair& pair);

struct OrgRef {
  std::optional<std::string> id, name, role;
};

struct Profile {
  std::string email;
  std::optional<std::string> first_name;
  std::optional<std::string> last_name;
  bool is_admin = false;
  std::vector<OrgRef> organizations;
};

// The trimmed first and last name joined by one blank, else the e-mail address.
std::string display_name(const Profile& profile);

enum class AuthMethod { PhoneOtp, Totp, Passkey };
std::string_view method_text(AuthMethod method);  // "phone_otp", "totp", "passkey"

struct Challenge {
  SecretBuffer challenge_token;
  std::optional<std::string> masked_phone;
  std::vector<AuthMethod> methods;  // never Passkey
  bool passkey_only = false;
  std::optional<std::string> expires_at;

  // From the server's method texts; unknown ones are dropped, none left
  // offers the phone code.
  static Challenge make(SecretBuffer token, std::optional<std::string> masked_phone,
                        const std::vector<std::string>& server_methods);
};

struct SessionState {
  bool logged_in = false;
  std::string email;
  std::string display_name;
  bool is_admin = false;
  std::string restore_hint = "none";  // "none", "network", "expired"

  static SessionState logged_out() { return {}; }
  static SessionState logged_out_with_hint(std::string hint);
  static SessionState authenticated(const Profile& profile);
  bool operator==(const SessionState&) const = default;
};

// The reply of login.
struct SetupRequired {};
using LoginReply = std::variant<TokenPair, Challenge, SetupRequired>;

// What the page gets from the login, registration and setup commands.
using LoginOutcome = std::variant<SessionState, Challenge, SetupRequired>;
using RegisterOutcome = std::variant<Challenge, SessionState>;
struct CompletePending {
  std::string message;
};
using SetupOutcome = std::variant<SessionState, CompletePending>;

struct RegisterRequest {
  std::string email;
  SecretBuffer password;
  std::string first_name;
  std::string last_name;
  std::string phone;
};

// The reply of register and change-phone: a code to confirm, or tokens.
using RegisterReply = std::variant<Challenge, TokenPair>;

struct ResendInfo {
  std::optional<std::string> masked_phone;
  std::optional<std::uint64_t> retry_after_seconds;
};

// The security settings' records, read from the service and sent to the page
// with the same keys in the same order.
struct StepUpInit {
  std::string method;
  std::optional<std::string> masked_phone;
};
struct DeviceStatus {
  bool trusted = false;
  std::optional<std::string> expires_at;
  std::optional<std::string> device_id;
};
struct TrustedDeviceInfo {
  std::string id;
  std::string expires_at;
};
struct SecurityPrefs {
  std::uint32_t desktop_session_days = 0;
  std::optional<TrustedDeviceInfo> trusted_device;
};

Json to_json(const SessionState& state);
// The challenge token is handed to the page, which sends it back with the code.
Json to_json(const Challenge& challenge);
Json to_json(const LoginOutcome& outcome);
Json to_json(const RegisterOutcome& outcome);
Json to_json(const SetupOutcome& outcome);
Json to_json(const ResendInfo& info);
Json to_json(const StepUpInit& init);
Json to_json(const DeviceStatus& status);
Json to_json(const SecurityPrefs& prefs);

}  // namespace kalvex::auth
