/*
 * Builds JSON text in one string, with a flag per open container that decides where commas and
 * line breaks go. Keys, scalars and opening brackets first pass through before_value(), which
 * writes the separator, or nothing when the value follows its key. Opens and closes must pair up,
 * since close() pops the flags unchecked.
 */
#include "core/appearance/json_emitter.hpp"

#include "base/json.hpp"

namespace kalvex::appearance {

void JsonEmitter::newline() {
  out_.push_back('\n');
  out_.append(static_cast<std::size_t>(level_) * 2, ' ');
}

void JsonEmitter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_members_.empty()) return;
  if (has_members_.back()) out_.push_back(',');
  has_members_.back() = true;
  if (style_ == Style::Indented) newline();
}

void JsonEmitter::key(std::string_view name) {
  before_value();
  out_.append(json::Value(std::string(name)).dump());
  out_.append(style_ == Style::Indented ? ": " : ":");
  after_key_ = true;
}

void JsonEmitter::string(std::string_view text) {
  before_value();
  out_.append(
      json::Value(std::string(text)).dump(-1, ' ', false, json::Value::error_handler_t::replace));
}

void JsonEmitter::raw(std::string_view token) {
  before_value();
  out_.append(token);
}

void JsonEmitter::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_members_.push_back(false);
  ++level_;
}

void JsonEmitter::close(char bracket) {
  // Lowered before newline() so that the bracket lines up with the line that opened it.
  --level_;
  const bool had_members = has_members_.back();
  has_members_.pop_back();
  if (style_ == Style::Indented && had_members) newline();
  out_.push_back(bracket);
}

}  // namespace kalvex::appearance
