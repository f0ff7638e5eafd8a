#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace kalvex::json {

// Writes JSON text with members in the order they are given (the shared JSON
// value sorts its keys). Compact: no white space. Indented: one member per
// line, two spaces per level starting from `level`, ": " after keys, and an
// empty array or object as [] or {}. Strings and numbers are spelled as the
// canonical writer spells them.
class Emitter {
 public:
  enum class Style { Compact, Indented };
  explicit Emitter(Style style, int level = 0) : style_(style), level_(level) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);
  void string(std::string_view text);
  void number(double value);
  void integer(std::int64_t value);
  void boolean(bool value);
  void null();
  // Any value; its object members in the value's own (byte) order.
  void value(const Value& value);
  void raw(std::string_view token);  // text already in JSON form

  // Room for a text of about this many bytes, so that a large one is not
  // copied while it grows.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  Style style() const { return style_; }
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline();

  Style style_;
  int level_;
  std::string out_;
  std::vector<bool> has_members_;  // per open container
  bool after_key_ = false;
};

}  // namespace kalvex::json
