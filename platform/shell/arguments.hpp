#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/call.hpp"

// Reads the arguments of one call from its payload, with the texts the page
// knows: "invalid args `<key>` for command `<cmd>`: <reason>", the reason
// being "command <cmd> missing required key <key>" or the JSON reader's
// "invalid type: null, expected a boolean", "invalid value: integer `-1`,
// expected u32" and the like. A payload that is not an object has no keys;
// keys nobody reads are ignored. The optional forms give none for a missing
// key and for null.
namespace kalvex::shell {

template <class T>
using ArgResult = std::expected<T, std::string>;  // error: the page's text

class Arguments {
 public:
  Arguments(std::string_view command, const Json& payload) : command_(command), payload_(payload) {}

  ArgResult<std::string> text(std::string_view key) const;
  ArgResult<std::optional<std::string>> optional_text(std::string_view key) const;
  ArgResult<bool> boolean(std::string_view key) const;
  ArgResult<std::optional<bool>> optional_boolean(std::string_view key) const;
  ArgResult<double> number(std::string_view key) const;
  ArgResult<std::uint32_t> u32(std::string_view key) const;
  ArgResult<std::optional<std::uint32_t>> optional_u32(std::string_view key) const;
  ArgResult<std::vector<std::string>> texts(std::string_view key) const;
  // A record argument: any JSON object, handed on as it is.
  ArgResult<Json> object(std::string_view key) const;
  // Any value under a required key, for a reader of its own.
  ArgResult<Json> value(std::string_view key) const;
  // A channel reference "__CHANNEL__:<id>": the id.
  ArgResult<std::uint64_t> channel(std::string_view key) const;

 private:
  // The value under `key`; none when missing (or the payload is no object).
  const Json* find(std::string_view key) const;
  // The value under a required key, else the missing-key error.
  ArgResult<const Json*> require(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view reason) const;

  std::string command_;
  const Json& payload_;
};

// What the JSON reader says it found: "null", "boolean `true`", "integer
// `-1`", "floating point `3.5`", "string \"x\"", "a sequence", "a map".
std::string describe_json_value(const Json& value);

}  // namespace kalvex::shell
