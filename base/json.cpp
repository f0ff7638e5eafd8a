#include "base/json.hpp"

#include <set>

namespace kalvex::json {
namespace {

// Thrown from the parser's callback to stop at the first too-deep container.
struct TooDeep {};

Error wrong_type(std::string_view key, std::string_view expected) {
  return Error{ErrorKind::WrongType, std::string(key), std::string(expected)};
}

const Value* find_member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Finds a member that must be present and not null.
Result<const Value*> require(const Value& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(Error{ErrorKind::NotObject, {}, {}});
  const Value* member = find_member(object, key);
  if (member == nullptr || member->is_null()) {
    return std::unexpected(Error{ErrorKind::MissingKey, std::string(key), {}});
  }
  return member;
}

template <class T, class Check, class Get>
Result<std::optional<T>> optional_member(const Value& object, std::string_view key,
                                         std::string_view type, Check check, Get get) {
  if (!object.is_object()) return std::unexpected(Error{ErrorKind::NotObject, {}, {}});
  const Value* member = find_member(object, key);
  if (member == nullptr || member->is_null()) return std::optional<T>{};
  if (!check(*member)) return std::unexpected(wrong_type(key, type));
  return std::optional<T>{get(*member)};
}

template <class T>
Result<T> required(Result<std::optional<T>> member, std::string_view key) {
  if (!member) return std::unexpected(member.error());
  if (!*member) return std::unexpected(Error{ErrorKind::MissingKey, std::string(key), {}});
  return std::move(**member);
}

}  // namespace

std::string display(const Error& e) {
  switch (e.kind) {
    case ErrorKind::Syntax:
      return "invalid JSON: " + e.detail;
    case ErrorKind::DuplicateKey:
      return "duplicate key: " + e.key;
    case ErrorKind::MissingKey:
      return "missing key: " + e.key;
    case ErrorKind::WrongType:
      return "key " + e.key + ": expected " + e.detail;
    case ErrorKind::NotObject:
      return "expected a JSON object";
  }
  return "invalid JSON";
}

Result<Parsed> parse(std::string_view text) {
  Parsed parsed;
  std::vector<std::set<std::string>> open_objects;
  const auto track = [&](int depth, Value::parse_event_t event, Value& value) {
    switch (event) {
      case Value::parse_event_t::array_start:
        if (depth >= kMaxDepth) throw TooDeep{};
        break;
      case Value::parse_event_t::object_start:
        if (depth >= kMaxDepth) throw TooDeep{};
        open_objects.emplace_back();
        break;
      case Value::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case Value::parse_event_t::key: {
        const std::string& key = value.get_ref<const std::string&>();
        if (!open_objects.back().insert(key).second) parsed.duplicates.push_back({depth, key});
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    parsed.value = Value::parse(text.begin(), text.end(), track);
  } catch (const Value::exception& e) {
    return std::unexpected(Error{ErrorKind::Syntax, {}, e.what()});
  } catch (const TooDeep&) {
    return std::unexpected(
        Error{ErrorKind::Syntax, {}, "nested deeper than " + std::to_string(kMaxDepth) + " levels"});
  }
  return parsed;
}

Result<Value> parse_strict(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->duplicates.empty()) {
    return std::unexpected(Error{ErrorKind::DuplicateKey, parsed->duplicates.front().key, {}});
  }
  return std::move(parsed->value);
}

Result<std::optional<std::string>> get_optional_string(const Value& object, std::string_view key) {
  return optional_member<std::string>(
      object, key, "text", [](const Value& v) { return v.is_string(); },
      [](const Value& v) { return v.get<std::string>(); });
}

Result<std::string> get_string(const Value& object, std::string_view key) {
  return required(get_optional_string(object, key), key);
}

Result<std::optional<bool>> get_optional_bool(const Value& object, std::string_view key) {
  return optional_member<bool>(
      object, key, "boolean", [](const Value& v) { return v.is_boolean(); },
      [](const Value& v) { return v.get<bool>(); });
}

Result<bool> get_bool(const Value& object, std::string_view key) {
  return required(get_optional_bool(object, key), key);
}

Result<std::optional<std::int64_t>> get_optional_int(const Value& object, std::string_view key) {
  return optional_member<std::int64_t>(
      object, key, "integer",
      [](const Value& v) {
        return v.is_number_integer() &&
               (v.is_number_unsigned() ? v.get<std::uint64_t>() <= INT64_MAX : true);
      },
      [](const Value& v) { return v.get<std::int64_t>(); });
}

Result<std::int64_t> get_int(const Value& object, std::string_view key) {
  return required(get_optional_int(object, key), key);
}

Result<const Value*> get_object(const Value& object, std::string_view key) {
  auto member = require(object, key);
  if (member && !(*member)->is_object()) return std::unexpected(wrong_type(key, "object"));
  return member;
}

Result<const Value*> get_array(const Value& object, std::string_view key) {
  auto member = require(object, key);
  if (member && !(*member)->is_array()) return std::unexpected(wrong_type(key, "array"));
  return member;
}

}  // namespace kalvex::json
