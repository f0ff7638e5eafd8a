/*
 * Reads a timestamp source from parsed JSON and stops at the first problem, so the order of the
 * checks decides which message is given. `kind` is examined first and selects the variant; only
 * "direct" has further fields, which read_direct takes from the same object.
 */
#include "app/commands/timestamp/timestamp_source.hpp"

#include <fmt/format.h>

#include "platform/shell/arguments.hpp"

namespace kalvex::commands::timestamp {
namespace {

std::string invalid_type(const json::Value& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}",
                     shell::describe_json_value(shell::Json(value)), expected);
}

std::string missing(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::expected<DirectTsa, std::string> read_direct(const json::Value& object) {
  DirectTsa direct;
  const auto url = object.find("url");
  if (url == object.end()) return std::unexpected(missing("url"));
  if (!url->is_string()) return std::unexpected(invalid_type(*url, "a string"));
  direct.url = url->get<std::string>();
  // An absent key keeps the default false, but a key that is present must be a boolean: null here
  // is an error, unlike null for the whole source.
  const auto stored = object.find("use_stored_credential");
  if (stored != object.end()) {
    if (!stored->is_boolean()) return std::unexpected(invalid_type(*stored, "a boolean"));
    direct.use_stored_credential = stored->get<bool>();
  }
  return direct;
}

}  // namespace

std::expected<std::optional<TimestampSource>, std::string> deserialize_timestamp_source(
    const json::Value* value) {
  // This is a success with an empty optional, so callers must check for an error first and then
  // for a source.
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_object()) {
    return std::unexpected(invalid_type(*value, "internally tagged enum TimestampSource"));
  }
  const auto kind = value->find("kind");
  if (kind == value->end()) return std::unexpected(missing("kind"));
  if (!kind->is_string()) return std::unexpected(invalid_type(*kind, "variant identifier"));
  // The match is exact and case-sensitive: "Direct" falls through to the unknown variant error,
  // which quotes the name as sent.
  const auto& name = kind->get_ref<const std::string&>();
  if (name == "kalvex") return TimestampSource(KalvexProxy{});
  if (name == "direct") {
    auto direct = read_direct(*value);
    if (!direct) return std::unexpected(std::move(direct.error()));
    return TimestampSource(std::move(*direct));
  }
  return std::unexpected(fmt::format("unknown variant `{}`, expected `kalvex` or `direct`", name));
}

}  // namespace kalvex::commands::timestamp
