#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kalvex::json {

using Value = nlohmann::json;

enum class ErrorKind { Syntax, DuplicateKey, MissingKey, WrongType, NotObject };

struct Error {
  ErrorKind kind;
  std::string key;     // the key concerned, empty for Syntax and NotObject
  std::string detail;  // the reader's message, or the expected type
};

// "invalid JSON: ...", "duplicate key: x", "missing key: x",
// "key x: expected text", "expected a JSON object".
std::string display(const Error& e);

template <class T>
using Result = std::expected<T, Error>;

// One step from a value into its parent's member (a key) or element (an index).
using PathStep = std::variant<std::string, std::size_t>;

// A key met more than once in one object; depth 1 is the top-level object.
struct DuplicateKey {
  int depth;
  std::string key;
  std::vector<PathStep> object_path;  // the steps from the top-level value to the object
  std::size_t line = 0;               // 1-based, where the repeated key's text ends
  std::size_t column = 0;
};

struct Parsed {
  Value value;
  std::vector<DuplicateKey> duplicates;  // in the order met; the later value is kept
};

// The deepest nesting of arrays and objects parse accepts. The library copies,
// compares and prints values recursively, so a deeper document (a few hundred
// KB of brackets) would overflow the stack of whoever handles it next.
inline constexpr int kMaxDepth = 128;

// Parses one JSON value (white space may follow it, nothing else) and reports
// every duplicated key by name. Nesting deeper than kMaxDepth is a Syntax
// error.
Result<Parsed> parse(std::string_view text);

// As parse, but a duplicated key at any depth is an error.
Result<Value> parse_strict(std::string_view text);

// Typed member access. The optional forms give none for a missing key and for
// null; a present value of another type is WrongType.
Result<std::string> get_string(const Value& object, std::string_view key);
Result<std::optional<std::string>> get_optional_string(const Value& object, std::string_view key);
Result<bool> get_bool(const Value& object, std::string_view key);
Result<std::optional<bool>> get_optional_bool(const Value& object, std::string_view key);
Result<std::int64_t> get_int(const Value& object, std::string_view key);
Result<std::optional<std::int64_t>> get_optional_int(const Value& object, std::string_view key);
Result<const Value*> get_object(const Value& object, std::string_view key);
Result<const Value*> get_array(const Value& object, std::string_view key);

}  // namespace kalvex::json
