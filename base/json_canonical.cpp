/*
 * Turns a JSON value into one fixed text and compares two values by matching number rules.
 * write_canonical walks the value recursively and hands pieces to the sink as they arise; strings
 * go through write_string, other scalars through scalar_text. append_string and canonical_text run
 * the same writers with a sink that appends to a string.
 */
#include "base/json_canonical.hpp"

#include "base/json_number.hpp"

namespace kalvex::json {
namespace {

// The escape for a byte that needs one, or empty.
std::string_view escape_for(unsigned char c, char (&scratch)[7]) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      break;
  }
  if (c >= 0x20) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  scratch[0] = '\\';
  scratch[1] = 'u';
  scratch[2] = '0';
  scratch[3] = '0';
  scratch[4] = kHex[c >> 4];
  scratch[5] = kHex[c & 0xF];
  return {scratch, 6};
}

bool is_integer(const Value& v) { return v.is_number_integer(); }

}  // namespace

void write_string(std::string_view text, const TextSink& sink) {
  sink("\"");
  std::size_t run = 0;
  char scratch[7];
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, since a byte of 0x80 or more would be negative in a signed char and pass for a
    // control character.
    const auto c = static_cast<unsigned char>(text[i]);
    // Most bytes need no escape; they are passed on in runs.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // For a"b the quote at i = 1 sends a, then its escape, and run becomes 2; b goes out after the
    // loop.
    if (i > run) sink(text.substr(run, i - run));
    sink(escape_for(c, scratch));
    run = i + 1;
  }
  if (text.size() > run) sink(text.substr(run));
  sink("\"");
}

void append_string(std::string& out, std::string_view text) {
  write_string(text, [&out](std::string_view piece) { out.append(piece); });
}

std::string scalar_text(const Value& scalar) {
  switch (scalar.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return scalar.get<bool>() ? "true" : "false";
    case Value::value_t::number_integer:
      return std::to_string(scalar.get<std::int64_t>());
    case Value::value_t::number_unsigned:
      return std::to_string(scalar.get<std::uint64_t>());
    case Value::value_t::number_float:
      return format_double(scalar.get<double>());
    default:
      return "null";
  }
}

void write_canonical(const Value& value, const TextSink& sink) {
  switch (value.type()) {
    case Value::value_t::object: {
      // The value type keeps its members in byte order of their keys.
      sink("{");
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) sink(",");
        first = false;
        write_string(key, sink);
        sink(":");
        write_canonical(member, sink);
      }
      sink("}");
      return;
    }
    case Value::value_t::array: {
      sink("[");
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) sink(",");
        write_canonical(value[i], sink);
      }
      sink("]");
      return;
    }
    case Value::value_t::string:
      write_string(value.get_ref<const std::string&>(), sink);
      return;
    default:
      sink(scalar_text(value));
      return;
  }
}

std::string canonical_text(const Value& value) {
  std::string out;
  write_canonical(value, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

bool same_value(const Value& a, const Value& b) {
  // The library's == takes 1 and 1.0 as equal, so the kinds are compared first. This precedes the
  // type check because 5 may be stored signed in one value and unsigned in the other.
  if (a.is_number() && b.is_number()) {
    if (is_integer(a) != is_integer(b)) return false;
    return a == b;
  }
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // Both sides iterate in key order, so equal key sets meet pairwise, and the size check keeps
    // ib from running past its end.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !same_value(*ia, *ib)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_value(a[i], b[i])) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace kalvex::json
