#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalvex::appearance {

// Writes JSON text with members in the order they are given (the shared JSON
// value sorts its keys). Compact: no white space. Indented: one member per
// line, two spaces per level starting from `level`, ": " after keys, and an
// empty array as [].
class JsonEmitter {
 public:
  enum class Style { Compact, Indented };
  explicit JsonEmitter(Style style, int level = 0) : style_(style), level_(level) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);
  void string(std::string_view text);
  void raw(std::string_view token);  // a number, true, false or null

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

}  // namespace kalvex::appearance
