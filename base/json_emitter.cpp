/*
 * Builds JSON text in one string from a sequence of calls. Keys and values pass through
 * before_value, which uses after_key_ and the last entry of has_members_ to decide on a comma and
 * a line break. Every begin call needs its matching end call, since close pops the entry that open
 * pushed.
 */
#include "base/json_emitter.hpp"

#include "base/json_canonical.hpp"
#include "base/json_number.hpp"
#include "base/utf8.hpp"

namespace kalvex::json {

void Emitter::newline() {
  out_.push_back('\n');
  out_.append(static_cast<std::size_t>(level_) * 2, ' ');
}

void Emitter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // With no container open, a top-level value gets no comma or line break.
  if (has_members_.empty()) return;
  if (has_members_.back()) out_.push_back(',');
  has_members_.back() = true;
  if (style_ == Style::Indented) newline();
}

void Emitter::key(std::string_view name) {
  before_value();
  append_string(out_, name);
  out_.append(style_ == Style::Indented ? ": " : ":");
  // The next value finds this set and skips the separator, so integer(1) after key("a") gives
  // "a":1 without a comma.
  after_key_ = true;
}

void Emitter::string(std::string_view text) {
  before_value();
  if (utf8::is_valid(text)) {
    append_string(out_, text);
  } else {
    append_string(out_, utf8::lossy(text));
  }
}

void Emitter::number(double value) { raw(format_double(value)); }

void Emitter::integer(std::int64_t value) { raw(std::to_string(value)); }

void Emitter::boolean(bool value) { raw(value ? "true" : "false"); }

void Emitter::null() { raw("null"); }

void Emitter::value(const Value& value) {
  switch (value.type()) {
    case Value::value_t::object:
      begin_object();
      for (const auto& [name, member] : value.items()) {
        key(name);
        this->value(member);
      }
      end_object();
      return;
    case Value::value_t::array:
      begin_array();
      for (const Value& element : value) this->value(element);
      end_array();
      return;
    case Value::value_t::string:
      string(value.get_ref<const std::string&>());
      return;
    default:
      raw(scalar_text(value));
      return;
  }
}

void Emitter::raw(std::string_view token) {
  before_value();
  out_.append(token);
}

void Emitter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_members_.push_back(false);
  ++level_;
}

void Emitter::close(char bracket) {
  // Lowered before newline runs, so the bracket lines up with the line that opened it: members at
  // level 1 have two spaces, the bracket none.
  --level_;
  const bool had_members = has_members_.back();
  has_members_.pop_back();
  if (style_ == Style::Indented && had_members) newline();
  out_.push_back(bracket);
}

}  // namespace kalvex::json
