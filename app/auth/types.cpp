/*
 * Builds the account records and turns them into the JSON the page receives. The overloads for
 * plain records write their keys in a fixed order, which ordered_json preserves; those for
 * variants find the alternative held and wrap its fields through tagged(). An absent optional
 * value is written as null, so its key is still present.
 */
#include "app/auth/types.hpp"

#include <algorithm>

namespace kalvex::auth {
namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlank);
  // Text that is empty or all blanks has to leave here, because substr() throws when its start is
  // npos.
  if (first == std::string_view::npos) return {};
  // For "  Ada " the first kept index is 2 and the last is 4, so the length is 4 - 2 + 1 = 3.
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// The variant's own keys after "kind".
Json tagged(std::string_view kind, const Json& fields) {
  // The kind goes in first and therefore leads the output. A field that was itself named "kind"
  // would overwrite it, so no record passed here may use that key.
  Json out = Json::object();
  out["kind"] = kind;
  for (const auto& [key, value] : fields.items()) out[key] = value;
  return out;
}

}  // namespace

SecretBuffer copy_secret(const SecretBuffer& secret) { return SecretBuffer(secret.bytes()); }

SecretBuffer secret_of(std::string_view text) { return SecretBuffer(as_bytes(text)); }

// Copies each secret into a buffer of its own, so either pair can be moved from or destroyed
// without touching the other. The device token stays absent if the source has none.
TokenPair copy_pair(const TokenPair& pair) {
  TokenPair out{copy_secret(pair.access_token), copy_secret(pair.refresh_token), std::nullopt};
  if (pair.device_token) out.device_token = copy_secret(*pair.device_token);
  return out;
}

std::string display_name(const Profile& profile) {
  // Trimming each part and then the joined text copes with a missing name: " Ada " and no last
  // name give "Ada " and then "Ada". With neither name only the joining blank is left, which trims
  // to nothing and selects the e-mail address.
  const std::string joined = std::string(trim(profile.first_name.value_or(""))) + " " +
                             std::string(trim(profile.last_name.value_or("")));
  // A view into joined, so it must be copied into a string before the function returns.
  const std::string_view name = trim(joined);
  return name.empty() ? profile.email : std::string(name);
}

std::string_view method_text(AuthMethod method) {
  switch (method) {
    case AuthMethod::PhoneOtp:
      return "phone_otp";
    case AuthMethod::Totp:
      return "totp";
    case AuthMethod::Passkey:
      return "passkey";
  }
  // Reached only by a value outside the enumerators, since the switch returns for each of them.
  return "phone_otp";
}

// Matches the server's texts through method_text(), so reading and writing share one spelling, and
// keeps the server's order. For example, {"passkey", "totp"} offers only Totp, {"passkey"} offers
// nothing and sets passkey_only, and {"sms"} or an empty list falls back to PhoneOtp.
Challenge Challenge::make(SecretBuffer token, std::optional<std::string> masked_phone,
                          const std::vector<std::string>& server_methods) {
  std::vector<AuthMethod> recognised;
  for (const std::string& text : server_methods) {
    for (const AuthMethod method : {AuthMethod::PhoneOtp, AuthMethod::Totp, AuthMethod::Passkey}) {
      if (text == method_text(method)) recognised.push_back(method);
    }
  }
  Challenge out{std::move(token), std::move(masked_phone), {}, false, std::nullopt};
  // Tested before passkeys are removed, so that a list with nothing known in it is not mistaken
  // for a passkey-only account.
  if (recognised.empty()) {
    out.methods = {AuthMethod::PhoneOtp};
    return out;
  }
  std::ranges::copy_if(recognised, std::back_inserter(out.methods),
                       [](AuthMethod m) { return m != AuthMethod::Passkey; });
  out.passkey_only = out.methods.empty();
  return out;
}

SessionState SessionState::logged_out_with_hint(std::string hint) {
  SessionState state;
  state.restore_hint = std::move(hint);
  return state;
}

SessionState SessionState::authenticated(const Profile& profile) {
  // The values are positional and must follow the order in which SessionState declares its fields.
  return {true, profile.email, auth::display_name(profile), profile.is_admin, "none"};
}

Json to_json(const SessionState& state) {
  Json out = Json::object();
  out["logged_in"] = state.logged_in;
  out["email"] = state.email;
  out["display_name"] = state.display_name;
  out["is_admin"] = state.is_admin;
  out["restore_hint"] = state.restore_hint;
  return out;
}

Json to_json(const Challenge& challenge) {
  Json methods = Json::array();
  for (const AuthMethod m : challenge.methods) methods.push_back(method_text(m));
  Json out = Json::object();
  out["challenge_token"] = challenge.challenge_token.view();
  out["masked_phone"] = optional_text(challenge.masked_phone);
  out["methods"] = std::move(methods);
  out["passkey_only"] = challenge.passkey_only;
  out["expires_at"] = optional_text(challenge.expires_at);
  return out;
}

Json to_json(const LoginOutcome& outcome) {
  if (const auto* state = std::get_if<SessionState>(&outcome)) {
    return tagged("authenticated", to_json(*state));
  }
  if (const auto* challenge = std::get_if<Challenge>(&outcome)) {
    return tagged("mfa_required", to_json(*challenge));
  }
  // SetupRequired is the one alternative left and has no data, so the object holds just its kind.
  return tagged("setup_required", Json::object());
}

Json to_json(const RegisterOutcome& outcome) {
  if (const auto* challenge = std::get_if<Challenge>(&outcome)) {
    return tagged("otp_required", to_json(*challenge));
  }
  return tagged("authenticated", to_json(std::get<SessionState>(outcome)));
}

Json to_json(const SetupOutcome& outcome) {
  if (const auto* state = std::get_if<SessionState>(&outcome)) {
    return tagged("authenticated", to_json(*state));
  }
  Json fields = Json::object();
  fields["message"] = std::get<CompletePending>(outcome).message;
  return tagged("complete_pending", fields);
}

Json to_json(const ResendInfo& info) {
  Json out = Json::object();
  out["masked_phone"] = optional_text(info.masked_phone);
  // A wait of 0 is sent as 0; null means that no wait was given.
  out["retry_after_seconds"] =
      info.retry_after_seconds ? Json(*info.retry_after_seconds) : Json(nullptr);
  return out;
}

Json to_json(const StepUpInit& init) {
  Json out = Json::object();
  out["method"] = init.method;
  out["masked_phone"] = optional_text(init.masked_phone);
  return out;
}

Json to_json(const DeviceStatus& status) {
  Json out = Json::object();
  out["trusted"] = status.trusted;
  out["expires_at"] = optional_text(status.expires_at);
  out["device_id"] = optional_text(status.device_id);
  return out;
}

Json to_json(const SecurityPrefs& prefs) {
  Json out = Json::object();
  out["desktop_session_days"] = prefs.desktop_session_days;
  if (prefs.trusted_device) {
    out["trusted_device"] = {{"id", prefs.trusted_device->id},
                             {"expires_at", prefs.trusted_device->expires_at}};
  } else {
    out["trusted_device"] = nullptr;
  }
  return out;
}

}  // namespace kalvex::auth
