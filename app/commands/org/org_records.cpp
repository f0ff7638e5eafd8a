/*
 * Checks the service's JSON records and rebuilds them with a fixed set of keys. Each record reader
 * starts an empty object, lets copy_texts fill the text fields, then adds any nested or numeric
 * field itself; the output is ordered JSON, so the order of the writes is the order of the keys.
 * One bad field makes a reader return nothing, and read_list then drops the whole array.
 */
#include "app/commands/org/org_records.hpp"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace kalvex::commands::org {
namespace {

// Copies the listed keys into `out` in order: texts, null when absent or
// null; false when a present one is no text (or a required one is missing).
bool copy_texts(const json::Value& from, std::initializer_list<std::string_view> keys,
                PageJson& out, bool first_required) {
  // Only the first key can be required, which is why callers put "id" first: {"id":null} is
  // refused, while a null "role" is copied as null.
  bool first = true;
  for (std::string_view key : keys) {
    const std::string name(key);
    const auto it = from.find(name);
    const bool absent = it == from.end() || it->is_null();
    if (absent && first && first_required) return false;
    // On this return `out` may already hold earlier keys, so callers must discard it.
    if (!absent && !it->is_string()) return false;
    out[name] = absent ? PageJson(nullptr) : PageJson(it->get<std::string>());
    first = false;
  }
  return true;
}

// Treats an explicit null like a missing key, and guards the value[key] reads below.
bool is_present(const json::Value& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && !it->is_null();
}

std::optional<PageJson> read_user(const json::Value& value) {
  PageJson out = PageJson::object();
  if (!value.is_object() || !copy_texts(value, {"id", "email", "first_name", "last_name"}, out,
                                        /*first_required=*/true)) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<PageJson> read_summary(const json::Value& value) {
  PageJson out = PageJson::object();
  if (!value.is_object() || !copy_texts(value, {"id", "name", "role"}, out, true)) {
    return std::nullopt;
  }
  // contains() also counts a null, so {"member_count":5,"memberCount":null} is refused too.
  if (value.contains("member_count") && value.contains("memberCount")) return std::nullopt;
  const char* key = value.contains("memberCount") ? "memberCount" : "member_count";
  // Written before the check so that the key is there, as null, when no count was given.
  out["member_count"] = nullptr;
  if (is_present(value, key)) {
    const json::Value& count = value[key];
    // Refuses negative numbers, fractions and anything beyond 32 bits: 4294967295 passes,
    // 4294967296 does not.
    if (!count.is_number_unsigned() ||
        count.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      return std::nullopt;
    }
    out["member_count"] = count.get<std::uint64_t>();
  }
  return out;
}

std::optional<PageJson> read_member(const json::Value& value) {
  PageJson out = PageJson::object();
  if (!value.is_object() || !copy_texts(value, {"id", "role"}, out, true)) return std::nullopt;
  out["user"] = nullptr;
  // A member without a user is accepted, but a user that is present and unusable, such as one
  // lacking its id, makes the whole member unusable.
  if (is_present(value, "user")) {
    auto user = read_user(value["user"]);
    if (!user) return std::nullopt;
    out["user"] = std::move(*user);
  }
  return out;
}

std::optional<PageJson> read_invite(const json::Value& value) {
  PageJson out = PageJson::object();
  if (!value.is_object() ||
      !copy_texts(value, {"id", "email", "role", "status", "expires_at"}, out, true)) {
    return std::nullopt;
  }
  return out;
}

std::optional<PageJson> read_list(const json::Value& value,
                                  std::optional<PageJson> (*reader)(const json::Value&)) {
  if (!value.is_array()) return std::nullopt;
  // An empty input array gives an empty array, which is distinct from the "none" of a failure.
  PageJson out = PageJson::array();
  for (const json::Value& item : value) {
    auto record = reader(item);
    if (!record) return std::nullopt;
    out.push_back(std::move(*record));
  }
  return out;
}

}  // namespace kalvex::commands::org
