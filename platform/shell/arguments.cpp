/*
 * Reads typed values out of a call's JSON payload, or gives an error text naming the key and the
 * command. The required readers fetch the value through require(), which relies on find(), and
 * then check its JSON type themselves. The optional readers call find() first to settle the
 * missing and null cases, then pass the key to the required reader of the same type, so both forms
 * report a wrong type in the same words.
 */
#include "platform/shell/arguments.hpp"

#include <fmt/format.h>

#include <charconv>
#include <limits>

#include "base/text.hpp"

namespace kalvex::shell {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The shortest text that reads back as the same double, always with a
// fraction or an exponent: 3.5, 1.0, 1e20.
std::string float_text(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
  // the error code is not consulted.
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  // to_chars writes 1e+20, which becomes 1e20 here; a negative exponent such as 1e-07 stays as it
  // is.
  if (const auto plus = text.find("e+"); plus != std::string::npos) text.erase(plus + 1, 1);
  // The n in the set matches nan and inf, which must not get a fraction; a plain 1 becomes 1.0.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// An optional argument that is present: its value or the reader's error.
template <class T>
ArgResult<std::optional<T>> present(ArgResult<T> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return std::optional<T>(std::move(*result));
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    // Kept apart from the signed case so that values above the int64 range print correctly.
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", float_text(value.get<double>()));
    case Json::value_t::string:
      return "string " + text::debug_quoted(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "a sequence";
    default:
      return "a map";
  }
}

// The pointer leads into the payload, which is held by reference, so it is good only while the
// caller's JSON lives unchanged.
const Json* Arguments::find(std::string_view key) const {
  if (!payload_.is_object()) return nullptr;
  const auto it = payload_.find(key);
  return it == payload_.end() ? nullptr : &*it;
}

// A key that is present with null passes here; refusing null is left to the type check of the
// calling reader.
ArgResult<const Json*> Arguments::require(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr) {
    return std::unexpected(
        invalid(key, fmt::format("command {} missing required key {}", command_, key)));
  }
  return value;
}

std::string Arguments::invalid(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

ArgResult<std::string> Arguments::text(std::string_view key) const {
  const auto value = require(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string())
    return std::unexpected(invalid(key, invalid_type(**value, "a string")));
  return (*value)->get<std::string>();
}

ArgResult<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return present(text(key));
}

ArgResult<bool> Arguments::boolean(std::string_view key) const {
  const auto value = require(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) {
    return std::unexpected(invalid(key, invalid_type(**value, "a boolean")));
  }
  return (*value)->get<bool>();
}

ArgResult<std::optional<bool>> Arguments::optional_boolean(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return present(boolean(key));
}

// Integers are accepted too, so 3 reads as 3.0; beyond 2^53 an integer may be rounded to the
// nearest double.
ArgResult<double> Arguments::number(std::string_view key) const {
  const auto value = require(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_number()) return std::unexpected(invalid(key, invalid_type(**value, "f64")));
  return (*value)->get<double>();
}

ArgResult<std::uint32_t> Arguments::u32(std::string_view key) const {
  const auto value = require(key);
  if (!value) return std::unexpected(value.error());
  const Json& v = **value;
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  // True for both signed and unsigned storage but not for floats, so 5.0 is refused as a wrong
  // type even though its value is whole.
  if (v.is_number_integer()) {
    // Each storage kind is compared in its own type, since a huge unsigned value read as signed
    // could turn negative. 4294967295 fits; 4294967296 and -1 get the invalid value error.
    const bool fits = v.is_number_unsigned()
                          ? v.get<std::uint64_t>() <= kMax
                          : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= kMax;
    if (fits) return static_cast<std::uint32_t>(v.get<std::int64_t>());
    return std::unexpected(
        invalid(key, fmt::format("invalid value: {}, expected u32", describe_json_value(v))));
  }
  return std::unexpected(invalid(key, invalid_type(v, "u32")));
}

ArgResult<std::optional<std::uint32_t>> Arguments::optional_u32(std::string_view key) const {
  const Json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  return present(u32(key));
}

ArgResult<std::vector<std::string>> Arguments::texts(std::string_view key) const {
  const auto value = require(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_array()) {
    return std::unexpected(invalid(key, invalid_type(**value, "a sequence")));
  }
  std::vector<std::string> out;
  // The first item that is not a string fails the whole argument, and the error describes that
  // item without its position. An empty array gives an empty vector.
  for (const Json& item : **value) {
    if (!item.is_string()) return std::unexpected(invalid(key, invalid_type(item, "a string")));
    out.push_back(item.get<std::string>());
  }
  return out;
}

ArgResult<Json> Arguments::object(std::string_view key) const {
  const auto value = require(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_object()) return std::unexpected(invalid(key, invalid_type(**value, "a map")));
  return **value;
}

// Null under the key counts as a value and is returned as such; only a missing key is an error.
ArgResult<Json> Arguments::value(std::string_view key) const {
  const auto value = require(key);
  if (!value) return std::unexpected(value.error());
  return **value;
}

ArgResult<std::uint64_t> Arguments::channel(std::string_view key) const {
  const auto value = require(key);
  if (!value) return std::unexpected(value.error());
  const Json& v = **value;
  const auto refused = [&] {
    return std::unexpected(
        invalid(key, invalid_type(v, "a string in the form `__CHANNEL__:<id>`")));
  };
  if (!v.is_string()) return refused();
  const std::string_view text = v.get_ref<const std::string&>();
  if (!text.starts_with(kChannelPrefix)) return refused();
  const std::string_view digits = text.substr(kChannelPrefix.size());
  std::uint64_t id = 0;
  // For an unsigned target from_chars takes no sign or leading space, and it reports a number too
  // large for 64 bits. The end check refuses trailing text: "__CHANNEL__:7" gives 7, while
  // "__CHANNEL__:7x" stops at the x and is refused.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
    return refused();
  }
  return id;
}

}  // namespace kalvex::shell
