/*
 * Reads typed members out of a JSON object and words the errors for those that do not fit. The
 * getters do not stop the caller: they record a problem through fail() and return a default, so a
 * record reader can run straight through and check error() at the end. Two free functions cover
 * choices among names and secret texts, the latter reporting through the caller's reader.
 */
#include "core/templates/field_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "base/json_canonical.hpp"
#include "base/json_number.hpp"

namespace kalvex::templates {

std::string unexpected_text(const json::Value& value) {
  switch (value.type()) {
    case json::Value::value_t::null:
      return "null";
    case json::Value::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case json::Value::value_t::number_integer:
    case json::Value::value_t::number_unsigned:
      return fmt::format("integer `{}`", json::scalar_text(value));
    case json::Value::value_t::number_float:
      return fmt::format("floating point `{}`", json::format_double(value.get<double>()));
    case json::Value::value_t::string:
      // dump() adds the quotes and escapes. The replace handler substitutes invalid UTF-8, where
      // the default one would throw while an error message is being built.
      return "string " + value.dump(-1, ' ', false, json::Value::error_handler_t::replace);
    case json::Value::value_t::array:
      return "sequence";
    case json::Value::value_t::object:
      return "map";
    default:
      return "value";
  }
}

RecordError invalid_type(const json::Value& value, std::string_view expected) {
  return RecordError{
      fmt::format("invalid type: {}, expected {}", unexpected_text(value), expected)};
}

// The reader keeps a reference to the object and a view of the key list, so both have to outlive
// it. A value that is not an object fails here; the getters then find no members and return their
// defaults.
FieldReader::FieldReader(const json::Value& object, std::string_view record_name,
                         std::span<const std::string_view> known_keys)
    : object_(object), known_keys_(known_keys) {
  if (!object.is_object()) fail(invalid_type(object, fmt::format("struct {}", record_name)));
}

const json::Value* FieldReader::member(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

void FieldReader::fail(RecordError error) {
  // Later problems are dropped, so the order of the getter calls decides which error is reported.
  if (!error_) error_ = std::move(error);
}

const json::Value* FieldReader::present(std::string_view key, bool null_is_absent) {
  const json::Value* v = member(key);
  if (v == nullptr || (null_is_absent && v->is_null())) return nullptr;
  return v;
}

const json::Value* FieldReader::required(std::string_view key) {
  const json::Value* v = member(key);
  // For a value that is not an object the constructor has already recorded the type error, so no
  // missing field is reported.
  if (v == nullptr && object_.is_object())
    fail(RecordError{fmt::format("missing field `{}`", key)});
  return v;
}

std::string FieldReader::text(std::string_view key) {
  const json::Value* v = required(key);
  if (v == nullptr) return {};
  if (!v->is_string()) {
    fail(invalid_type(*v, "a string"));
    return {};
  }
  return v->get<std::string>();
}

std::string FieldReader::text_or(std::string_view key, std::string_view fallback) {
  // Only an absent member takes the fallback. A present null goes on to text() and fails as an
  // invalid type, unlike in optional_text().
  if (member(key) == nullptr) return std::string(fallback);
  return text(key);
}

std::optional<std::string> FieldReader::optional_text(std::string_view key) {
  if (present(key, true) == nullptr) return std::nullopt;
  return text(key);
}

std::uint32_t FieldReader::u32(std::string_view key) {
  const json::Value* v = required(key);
  if (v == nullptr) return 0;
  // 4294967295 is accepted, while 4294967296 and -1 fall through to the "invalid value" message.
  // 5.0 is a floating point number to the parser and is reported as an invalid type.
  if (v->is_number_unsigned() &&
      v->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(v->get<std::uint64_t>());
  }
  if (v->is_number_integer()) {
    fail(RecordError{
        fmt::format("invalid value: integer `{}`, expected u32", json::scalar_text(*v))});
  } else {
    fail(invalid_type(*v, "u32"));
  }
  return 0;
}

std::uint32_t FieldReader::u32_or(std::string_view key, std::uint32_t fallback) {
  if (member(key) == nullptr) return fallback;
  return u32(key);
}

double FieldReader::f64(std::string_view key) {
  const json::Value* v = required(key);
  if (v == nullptr) return 0;
  // Integers pass too: a member written as 1 reads as 1.0.
  if (!v->is_number()) {
    fail(invalid_type(*v, "f64"));
    return 0;
  }
  return v->get<double>();
}

double FieldReader::f64_or(std::string_view key, double fallback) {
  if (member(key) == nullptr) return fallback;
  return f64(key);
}

bool FieldReader::flag(std::string_view key) {
  // Null counts as absent here, so it gives false without an error, whereas a 0 or "true" is
  // recorded as an invalid type.
  const json::Value* v = present(key, true);
  if (v == nullptr) return false;
  if (!v->is_boolean()) {
    fail(invalid_type(*v, "a boolean"));
    return false;
  }
  return v->get<bool>();
}

void FieldReader::array(std::string_view key, const std::function<void(const json::Value&)>& each) {
  const json::Value* v = member(key);
  if (v == nullptr) return;
  if (!v->is_array()) {
    fail(invalid_type(*v, "a sequence"));
    return;
  }
  for (const json::Value& element : *v) {
    // Stops once an error is recorded, including one recorded by the callback for the previous
    // element. Elements handed over before that stay with the caller, who has to discard them
    // after checking error().
    if (error_) return;
    each(element);
  }
}

Extra FieldReader::extra() const {
  Extra kept;
  if (!object_.is_object()) return kept;
  for (const auto& [key, value] : object_.items()) {
    // Known keys are skipped before the value is copied, so a large known member is not duplicated
    // here.
    if (std::find(known_keys_.begin(), known_keys_.end(), key) == known_keys_.end()) {
      kept.emplace(key, value);
    }
  }
  return kept;
}

RecordResult<std::size_t> read_unit_variant(const json::Value& value, std::string_view enum_name,
                                            std::span<const std::string_view> names) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    // Accepts {"merge": null} as the same choice as "merge". An object with two keys, or with a
    // value other than null, is an invalid type.
    name = value.begin().key();
  } else {
    return std::unexpected(invalid_type(value, fmt::format("enum {}", enum_name)));
  }
  const auto found = std::find(names.begin(), names.end(), name);
  // The result is a position, so the order of `names` has to match the meaning the caller gives to
  // each index.
  if (found != names.end()) return static_cast<std::size_t>(found - names.begin());
  std::string expected;
  for (const std::string_view known : names) {
    if (!expected.empty()) expected += ", ";
    expected += fmt::format("`{}`", known);
  }
  return std::unexpected(
      RecordError{fmt::format("unknown variant `{}`, expected one of {}", name, expected)});
}

SecretBuffer take_secret_text(FieldReader& reader, json::Value& object, std::string_view key) {
  if (!object.is_object() || !object.contains(key)) {
    // Called only for its side effect of recording the missing field. That works because `reader`
    // was built on this same object.
    reader.required(key);
    return {};
  }
  // The key is known to exist by now, so operator[] cannot insert a null member.
  json::Value& member = object[std::string(key)];
  if (!member.is_string()) {
    reader.fail(invalid_type(member, "a string"));
    return {};
  }
  // get_ref reaches the string inside the JSON value itself; get<std::string>() would create a
  // second copy of the secret.
  return SecretBuffer::take(std::move(member.get_ref<std::string&>()));
}

}  // namespace kalvex::templates
