/*
 * Turns reply bodies into typed records, all or nothing. Each reader has the body parsed against
 * the list of keys it cares about, then takes the members out, with small typed getters for the
 * common cases; one bad field rejects the whole record. Secrets are moved from the parsed tree
 * into a SecretBuffer. login_raw and register_raw check types only and accept any combination of
 * keys, and classify then decides what a registration reply means. Error bodies differ in that a
 * bad one gives an empty record instead of none.
 */
#include "app/auth/replies.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "base/json.hpp"

namespace kalvex::auth::replies {
namespace {

using json::Value;

// The error of a getter, with no content because a reader only needs to know that the body is
// unusable. In a Got that wraps an optional, an empty optional is still a success: the key was
// absent or null.
struct Unusable {};
template <class T>
using Got = std::expected<T, Unusable>;

constexpr Unusable kBad{};

// The parsed object, or none when the body is no object or repeats one of
// the record's listed keys (at any depth, for nested records).
std::optional<Value> parse_object(std::string_view body,
                                  std::initializer_list<std::string_view> listed) {
  auto parsed = json::parse(body);
  if (!parsed || !parsed->value.is_object()) return std::nullopt;
  for (const json::DuplicateKey& d : parsed->duplicates) {
    // Repeats of unlisted keys are tolerated: in a device_revoked body two "note" keys pass, while
    // two "revoked" keys make it unusable.
    if (std::ranges::find(listed, d.key) != listed.end()) return std::nullopt;
  }
  return std::move(parsed->value);
}

// The member, or null when it is absent or null.
Value* member(Value& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

Got<std::optional<std::string>> optional_text(Value& object, std::string_view key) {
  Value* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) return std::unexpected(kBad);
  return v->get<std::string>();
}

// Unlike optional_text this refuses null, since is_string fails on it just as it does on a number.
Got<std::string> required_text(Value& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::unexpected(kBad);
  return it->get<std::string>();
}

// Moves the text into a SecretBuffer, wiping the parsed copy.
Got<std::optional<SecretBuffer>> optional_secret(Value& object, std::string_view key) {
  Value* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) return std::unexpected(kBad);
  // get_ref gives the tree's own string, so the text is moved rather than duplicated. The member
  // is spent afterwards and must not be read again.
  return SecretBuffer::take(std::move(v->get_ref<std::string&>()));
}

Got<SecretBuffer> required_secret(Value& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::unexpected(kBad);
  return SecretBuffer::take(std::move(it->get_ref<std::string&>()));
}

Got<std::optional<bool>> optional_bool(Value& object, std::string_view key) {
  Value* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_boolean()) return std::unexpected(kBad);
  return v->get<bool>();
}

// Only non-negative integers pass: 42 is accepted, while -1 and 4.5 make the body unusable.
Got<std::optional<std::uint64_t>> optional_u64(Value& object, std::string_view key) {
  Value* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_number_unsigned()) return std::unexpected(kBad);
  return v->get<std::uint64_t>();
}

// One item that is no string fails the whole list. An empty array gives an empty vector, which
// stays distinct from the empty optional of an absent key.
Got<std::optional<std::vector<std::string>>> optional_texts(Value& object, std::string_view key) {
  Value* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_array()) return std::unexpected(kBad);
  std::vector<std::string> out;
  for (const Value& item : *v) {
    if (!item.is_string()) return std::unexpected(kBad);
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Unwraps a getter's result and reports success as a bool, so that readers can chain fields with
// && and stop at the first bad one. On failure out keeps its earlier value.
template <class T>
bool into(Got<T> got, T& out) {
  if (!got) return false;
  out = std::move(*got);
  return true;
}

// A key that has an alternative spelling: both present makes the body unusable.
std::optional<std::string_view> one_of(const Value& object, std::string_view key,
                                       std::string_view alias, bool& ok) {
  // With only isAdmin present the alias is returned; with neither spelling the main key is, and
  // the caller's lookup then finds nothing. ok is only ever lowered, so an earlier failure
  // survives, and the returned optional always holds a value, which is why callers dereference it
  // unchecked.
  const bool has_key = object.contains(key), has_alias = object.contains(alias);
  if (has_key && has_alias) ok = false;
  if (has_alias && !has_key) return alias;
  return key;
}

}  // namespace

std::optional<TokenPair> token_pair(std::string_view body) {
  auto object = parse_object(body, {"access_token", "refresh_token", "device_token"});
  if (!object) return std::nullopt;
  auto access = required_secret(*object, "access_token");
  auto refresh = required_secret(*object, "refresh_token");
  auto device = optional_secret(*object, "device_token");
  // The three results are tested before the record is built, because dereferencing a failed one
  // would be undefined behaviour. Only the device token may be absent or null.
  if (!access || !refresh || !device) return std::nullopt;
  return TokenPair{std::move(*access), std::move(*refresh), std::move(*device)};
}

// Absent and null differ here. email, is_admin and organizations may be left out, which keeps the
// defaults of Profile, but a null in one of them makes the body unusable. The two names may be
// either absent or null.
std::optional<Profile> profile(std::string_view body) {
  auto object = parse_object(body, {"email", "first_name", "last_name", "is_admin", "isAdmin",
                                    "organizations", "id", "name", "role"});
  if (!object) return std::nullopt;
  Profile out;
  bool ok = true;
  if (object->contains("email")) ok = into(required_text(*object, "email"), out.email);
  ok = ok && into(optional_text(*object, "first_name"), out.first_name);
  ok = ok && into(optional_text(*object, "last_name"), out.last_name);
  const auto admin_key = one_of(*object, "is_admin", "isAdmin", ok);
  if (ok && object->contains(*admin_key)) {
    const Value& admin = (*object)[std::string(*admin_key)];
    ok = admin.is_boolean();
    if (ok) out.is_admin = admin.get<bool>();
  }
  if (ok && object->contains("organizations")) {
    Value& orgs = (*object)["organizations"];
    ok = orgs.is_array();
    // One malformed entry ends the loop and rejects the whole profile; the half-filled org pushed
    // in that round is dropped together with out.
    for (std::size_t i = 0; ok && i < orgs.size(); ++i) {
      OrgRef org;
      ok = orgs[i].is_object() && into(optional_text(orgs[i], "id"), org.id) &&
           into(optional_text(orgs[i], "name"), org.name) &&
           into(optional_text(orgs[i], "role"), org.role);
      out.organizations.push_back(std::move(org));
    }
  }
  if (!ok) return std::nullopt;
  return out;
}

// An empty object is a usable reply and leaves both fields empty.
std::optional<ResendInfo> resend_info(std::string_view body) {
  auto object = parse_object(body, {"masked_phone", "retry_after_seconds"});
  if (!object) return std::nullopt;
  ResendInfo out;
  if (!into(optional_text(*object, "masked_phone"), out.masked_phone) ||
      !into(optional_u64(*object, "retry_after_seconds"), out.retry_after_seconds)) {
    return std::nullopt;
  }
  return out;
}

// None means the body could not be read, while false is a proper answer from the service. Callers
// must therefore test the optional itself before its value.
std::optional<bool> device_revoked(std::string_view body) {
  auto object = parse_object(body, {"revoked"});
  if (!object) return std::nullopt;
  const auto it = object->find("revoked");
  if (it == object->end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<StepUpInit> step_up_init(std::string_view body) {
  auto object = parse_object(body, {"method", "masked_phone"});
  if (!object) return std::nullopt;
  StepUpInit out;
  if (!into(required_text(*object, "method"), out.method) ||
      !into(optional_text(*object, "masked_phone"), out.masked_phone)) {
    return std::nullopt;
  }
  return out;
}

std::optional<SecretBuffer> step_up_token(std::string_view body) {
  auto object = parse_object(body, {"step_up_token"});
  if (!object) return std::nullopt;
  auto token = required_secret(*object, "step_up_token");
  if (!token) return std::nullopt;
  return std::move(*token);
}

// Only trusted is required, and it must be a boolean; the other two keys may be absent or null.
std::optional<DeviceStatus> device_status(std::string_view body) {
  auto object = parse_object(body, {"trusted", "expires_at", "device_id"});
  if (!object) return std::nullopt;
  const auto trusted = object->find("trusted");
  if (trusted == object->end() || !trusted->is_boolean()) return std::nullopt;
  DeviceStatus out{trusted->get<bool>(), std::nullopt, std::nullopt};
  if (!into(optional_text(*object, "expires_at"), out.expires_at) ||
      !into(optional_text(*object, "device_id"), out.device_id)) {
    return std::nullopt;
  }
  return out;
}

std::optional<SecurityPrefs> security_prefs(std::string_view body) {
  auto object = parse_object(body, {"desktop_session_days", "trusted_device", "id", "expires_at"});
  if (!object) return std::nullopt;
  const auto days = object->find("desktop_session_days");
  // The range is tested before the cast below, which would otherwise wrap: 4294967296 would turn
  // into 0 days.
  if (days == object->end() || !days->is_number_unsigned() ||
      days->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  SecurityPrefs out{static_cast<std::uint32_t>(days->get<std::uint64_t>()), std::nullopt};
  // Absent or null means there is no trusted device. A device that is given must carry both id and
  // expires_at as strings, or the preferences as a whole are refused, valid days included.
  if (Value* device = member(*object, "trusted_device")) {
    TrustedDeviceInfo info;
    if (!device->is_object() || !into(required_text(*device, "id"), info.id) ||
        !into(required_text(*device, "expires_at"), info.expires_at)) {
      return std::nullopt;
    }
    out.trusted_device = std::move(info);
  }
  return out;
}

// Any key may be absent, so an empty object passes and gives a record with all fields empty; the
// caller has to work out which kind of reply it is. The chain stops at the first bad field, and
// secrets already moved out go away with the record.
std::optional<LoginRaw> login_raw(std::string_view body) {
  auto object = parse_object(body, {"access_token", "refresh_token", "challenge_token", "methods",
                                    "masked_phone", "expires_at", "setup_required"});
  if (!object) return std::nullopt;
  LoginRaw out;
  const bool ok = into(optional_secret(*object, "access_token"), out.access_token) &&
                  into(optional_secret(*object, "refresh_token"), out.refresh_token) &&
                  into(optional_secret(*object, "challenge_token"), out.challenge_token) &&
                  into(optional_texts(*object, "methods"), out.methods) &&
                  into(optional_text(*object, "masked_phone"), out.masked_phone) &&
                  into(optional_text(*object, "expires_at"), out.expires_at) &&
                  into(optional_bool(*object, "setup_required"), out.setup_required);
  if (!ok) return std::nullopt;
  return out;
}

// As in login_raw an empty object passes; a reply that lacks both a challenge and tokens only
// shows up in classify.
std::optional<RegisterRaw> register_raw(std::string_view body) {
  auto object = parse_object(body, {"challenge_token", "purpose", "setup_required", "access_token",
                                    "refresh_token", "masked_phone", "expires_at"});
  if (!object) return std::nullopt;
  RegisterRaw out;
  const bool ok = into(optional_secret(*object, "challenge_token"), out.challenge_token) &&
                  into(optional_text(*object, "purpose"), out.purpose) &&
                  into(optional_bool(*object, "setup_required"), out.setup_required) &&
                  into(optional_secret(*object, "access_token"), out.access_token) &&
                  into(optional_secret(*object, "refresh_token"), out.refresh_token) &&
                  into(optional_text(*object, "masked_phone"), out.masked_phone) &&
                  into(optional_text(*object, "expires_at"), out.expires_at);
  if (!ok) return std::nullopt;
  return out;
}

// The challenge is tested first and wins even when tokens came with it. Tokens count only as a
// pair: an access token without a refresh token falls through to the text at the end. purpose and
// setup_required play no part in the choice.
std::variant<Challenge, TokenPair, std::string> classify(RegisterRaw raw) {
  if (raw.challenge_token) {
    Challenge challenge =
        Challenge::make(std::move(*raw.challenge_token), std::move(raw.masked_phone), {});
    challenge.expires_at = std::move(raw.expires_at);
    return challenge;
  }
  if (raw.access_token && raw.refresh_token) {
    return TokenPair{std::move(*raw.access_token), std::move(*raw.refresh_token), std::nullopt};
  }
  return std::string("register response had neither challenge_token nor access_token");
}

namespace {

// with_message decides whether the message key can spoil the body. For {"error":"x","message":5}
// the true case returns an empty record, while the false case never looks at message and returns
// the error "x".
ApiErrorBody error_body(std::string_view body, bool with_message) {
  auto object = with_message
                    ? parse_object(body, {"error", "code", "message", "retry_after_seconds"})
                    : parse_object(body, {"error", "code", "retry_after_seconds"});
  if (!object) return {};
  bool ok = true;
  const auto code_key = one_of(*object, "error", "code", ok);
  ApiErrorBody out;
  ok = ok && into(optional_text(*object, *code_key), out.error) &&
       into(optional_u64(*object, "retry_after_seconds"), out.retry_after_seconds);
  if (with_message) ok = ok && into(optional_text(*object, "message"), out.message);
  // A bad field also discards what was read before it, so a caller never sees a half-read error.
  return ok ? out : ApiErrorBody{};
}

}  // namespace

ApiErrorBody api_error_body(std::string_view body) { return error_body(body, true); }

ApiErrorBody resend_error_body(std::string_view body) { return error_body(body, false); }

}  // namespace kalvex::auth::replies
