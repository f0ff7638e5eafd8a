#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/secret_buffer.hpp"

namespace kalvex::templates {

// Members of a record that it does not know, kept to be written back after
// its known members in byte order of their keys.
using Extra = std::map<std::string, json::Value, std::less<>>;

// Why a record could not be read: "missing field `role_name`",
// "invalid type: string \"x\", expected u32".
struct RecordError {
  std::string message;
};

template <class T>
using RecordResult = std::expected<T, RecordError>;

// How a value that was not what a reader expected is named in its message:
// "null", "boolean `true`", "integer `5`", "floating point `3.5`",
// "string \"x\"", "sequence", "map".
std::string unexpected_text(const json::Value& value);

RecordError invalid_type(const json::Value& value, std::string_view expected);

// Reads the members of one record object. Each getter gives the member's
// value or its default; the first problem met is kept and reported by
// error(), so a reader calls the getters in field order and checks once.
class FieldReader {
 public:
  FieldReader(const json::Value& object, std::string_view record_name,
              std::span<const std::string_view> known_keys);

  // The member, or null when absent.
  const json::Value* member(std::string_view key) const;

  std::string text(std::string_view key);
  std::string text_or(std::string_view key, std::string_view fallback);
  // Absent and null both give none.
  std::optional<std::string> optional_text(std::string_view key);
  std::uint32_t u32(std::string_view key);
  std::uint32_t u32_or(std::string_view key, std::uint32_t fallback);
  double f64(std::string_view key);
  double f64_or(std::string_view key, double fallback);
  // A boolean member; absent and null give false.
  bool flag(std::string_view key);
  // Calls `each` for every element of an array member; absent is empty.
  void array(std::string_view key, const std::function<void(const json::Value&)>& each);
  // A required member of any type, or null after recording it missing.
  const json::Value* required(std::string_view key);

  void fail(RecordError error);
  template <class T>
  void take(RecordResult<T> read, T& into) {
    if (read) {
      into = std::move(*read);
    } else {
      fail(std::move(read.error()));
    }
  }

  // The members whose keys are not known, nulls included.
  Extra extra() const;
  const std::optional<RecordError>& error() const { return error_; }

 private:
  const json::Value* present(std::string_view key, bool null_is_absent);

  const json::Value& object_;
  std::span<const std::string_view> known_keys_;
  std::optional<RecordError> error_;
};

// A choice among names, written as the bare name or as an object with that
// one key and a null value. The index of the name in `names`, or the
// reader's message ("unknown variant `merge`, expected one of `a`, `b`").
RecordResult<std::size_t> read_unit_variant(const json::Value& value, std::string_view enum_name,
                                            std::span<const std::string_view> names);

// A required text member of `object` (the one `reader` reads) moved into a
// secret buffer: the member keeps an emptied, wiped string, so the secret
// lives in one place only.
SecretBuffer take_secret_text(FieldReader& reader, json::Value& object, std::string_view key);

}  // namespace kalvex::templates
