/*
 * Builds one JSON object as bytes in a single buffer that starts with the brace. Each typed writer
 * adds its key and then its value, and finish closes the object and hands it over. Growing,
 * finishing and destruction zero the old buffer's whole capacity, not just its used part.
 */
#include "app/auth/json_body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace kalvex::auth {

JsonBody::JsonBody() {
  data_.reserve(512);
  data_.push_back('{');
}

JsonBody::~JsonBody() { secure_zero(data_.data(), data_.capacity()); }

void JsonBody::append(std::string_view text) {
  // Growing by hand zeroes the old block before it is freed: with 500 bytes in a capacity of 512,
  // 20 more reserve max(1024, 520) = 1024.
  if (data_.size() + text.size() > data_.capacity()) {
    Bytes grown;
    grown.reserve(std::max(data_.capacity() * 2, data_.size() + text.size()));
    grown.assign(data_.begin(), data_.end());
    secure_zero(data_.data(), data_.capacity());
    data_.swap(grown);
  }
  data_.insert(data_.end(), text.begin(), text.end());
}

void JsonBody::quoted(std::string_view text) {
  append("\"");
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', c};
      append({escaped, 2});
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[7];
      fmt::format_to_n(escaped, sizeof escaped, "\\u{:04x}", static_cast<unsigned>(c));
      append({escaped, 6});
    } else {
      append({&c, 1});
    }
  }
  append("\"");
}

void JsonBody::key(std::string_view name) {
  // A size of 1 means only the opening brace is there, so the first key takes no comma.
  if (data_.size() > 1) append(",");
  quoted(name);
  append(":");
}

JsonBody& JsonBody::text(std::string_view key_name, std::string_view value) {
  key(key_name);
  quoted(value);
  return *this;
}

JsonBody& JsonBody::boolean(std::string_view key_name, bool value) {
  key(key_name);
  append(value ? "true" : "false");
  return *this;
}

JsonBody& JsonBody::number(std::string_view key_name, std::uint64_t value) {
  key(key_name);
  append(std::to_string(value));
  return *this;
}

JsonBody& JsonBody::null(std::string_view key_name) {
  key(key_name);
  append("null");
  return *this;
}

SecretBuffer JsonBody::finish() {
  append("}");
  SecretBuffer out{ByteView(data_)};
  secure_zero(data_.data(), data_.capacity());
  data_.clear();
  return out;
}

}  // namespace kalvex::auth
