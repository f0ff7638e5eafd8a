/*
 * Turns parsed PDF values back into file syntax by appending to one shared byte buffer.
 * serialize_into() dispatches on the value's type, and arrays and dictionaries call back into it
 * for their members, so the recursion follows the nesting of the value. serialize_indirect() wraps
 * the result as a numbered object ready to be appended.
 */
#include "core/incremental/serialize.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>

namespace kalvex::incremental {
namespace {

void append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void append_real(float value, Bytes& out) {
  // PDF has no notation for infinity or NaN, so both are written as 0.
  if (!std::isfinite(value)) {
    append(out, "0");
    return;
  }
  // Shortest text that reads back to the same float, never with an exponent;
  // a whole value comes out without a fraction.
  char text[64];
  // The longest float in this form needs about 50 characters, so the buffer suffices and result.ec
  // is not consulted.
  const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed);
  append(out, std::string_view(text, result.ptr));
}

// Takes the decoded name without its slash: the bytes "A B" become /A#20B, and a "#" becomes #23
// so that it is not read as an escape.
void append_name(std::string_view bytes, Bytes& out) {
  out.push_back('/');
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (is_regular_name_byte(byte)) {
      out.push_back(byte);
    } else {
      append(out, fmt::format("#{:02X}", byte));
    }
  }
}

// Parentheses are escaped even when balanced, so no nesting has to be tracked: a(b becomes (a\(b).
void append_literal(std::string_view bytes, Bytes& out) {
  out.push_back('(');
  for (const char c : bytes) {
    switch (c) {
      case '(':
      case ')':
      case '\\':
        out.push_back('\\');
        out.push_back(static_cast<std::uint8_t>(c));
        break;
      // A raw CR or CR LF inside a literal string reads back as LF, so line
      // ends are escaped to keep the string as it was.
      case '\r':
        append(out, "\\r");
        break;
      case '\n':
        append(out, "\\n");
        break;
      default:
        out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  out.push_back(')');
}

// Writes two digits per byte, high half first, so "AZ" becomes <415A> and the digit count is even.
void append_hex(std::string_view bytes, Bytes& out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back('<');
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  out.push_back('>');
}

struct Writer {
  Bytes& out;
  void operator()(const pdf::Null&) const { append(out, "null"); }
  void operator()(bool b) const { append(out, b ? "true" : "false"); }
  void operator()(std::int64_t i) const { append(out, std::to_string(i)); }
  void operator()(float f) const { append_real(f, out); }
  void operator()(const pdf::Name& n) const { append_name(n.bytes, out); }
  void operator()(const pdf::String& s) const {
    s.form == pdf::StringForm::Hex ? append_hex(s.bytes, out) : append_literal(s.bytes, out);
  }
  void operator()(const pdf::Array& a) const {
    out.push_back('[');
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Without the space, the integers 1 and 2 would read back as 12.
      if (i > 0) out.push_back(' ');
      serialize_into(a[i], out);
    }
    out.push_back(']');
  }
  void operator()(const pdf::Dict& d) const { serialize_dict(d, out); }
  void operator()(const pdf::Stream& s) const { serialize_dict(s.dict, out); }
  void operator()(const pdf::Ref& r) const {
    append(out, fmt::format("{} {} R", r.number, r.generation));
  }
};

}  // namespace

bool is_regular_name_byte(std::uint8_t byte) {
  // The bounds shut out white space, control bytes and everything from 0x7F up.
  if (byte < 0x21 || byte > 0x7E) return false;
  return std::string_view("#%()/<>[]{}").find(static_cast<char>(byte)) == std::string_view::npos;
}

void serialize_into(const pdf::Value& value, Bytes& out) { std::visit(Writer{out}, value.v); }

void serialize_dict(const pdf::Dict& dict, Bytes& out) {
  append(out, "<<");
  for (const pdf::DictEntry& entry : dict.entries()) {
    append_name(entry.key, out);
    // Separates the key from a value such as a number, which would otherwise read as part of the
    // name. The next key needs no separator, as its slash ends the token before it.
    out.push_back(' ');
    serialize_into(entry.value, out);
  }
  append(out, ">>");
}

Bytes serialize_indirect(pdf::Ref ref, const pdf::Value& value) {
  Bytes out;
  append(out, fmt::format("{} {} obj\n", ref.number, ref.generation));
  serialize_into(value, out);
  append(out, "\nendobj\n");
  return out;
}

}  // namespace kalvex::incremental
