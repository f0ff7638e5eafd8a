/*
 * Turns a decoded name into a single line of text. rfc4514 walks the RDNs and hands each attribute
 * to attribute_text, which looks up the short name and then writes either escaped text or hex.
 */
#include "platform/x509/name.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace kalvex::x509 {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kShortNames{{
    {"2.5.4.3", "CN"},
    {"2.5.4.4", "SN"},
    {"2.5.4.5", "SERIALNUMBER"},
    {"2.5.4.6", "C"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "ST"},
    {"2.5.4.9", "STREET"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"2.5.4.12", "TITLE"},
    {"2.5.4.42", "GN"},
    {"2.5.4.97", "ORGANIZATIONIDENTIFIER"},
    {"0.9.2342.19200300.100.1.1", "UID"},
    {"0.9.2342.19200300.100.1.25", "DC"},
}};

bool special(char c) {
  return c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';';
}

std::string attribute_text(const NameAttribute& a) {
  const auto name = short_name(a.oid);
  // Without a short name even a readable string is written as hex, next to its dotted type.
  if (a.type == StringType::Other || !name) {
    return fmt::format("{}=#{}", a.oid, hex::encode(a.value_der));
  }
  return fmt::format("{}={}", *name, escape_value(utf8::lossy(as_text(a.value))));
}

}  // namespace

std::optional<std::string> short_name(const std::string& oid) {
  for (const auto& [dotted, name] : kShortNames) {
    if (dotted == oid) return std::string(name);
  }
  return std::nullopt;
}

std::string escape_value(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const bool leading = i == 0 && (c == '#' || c == ' ');
    const bool trailing = i + 1 == text.size() && c == ' ';
    // Control characters become a backslash and two hex digits, so a line feed is written "\0a".
    if (byte < 0x20 || byte == 0x7f) {
      out += fmt::format("\\{:02x}", byte);
    } else if (special(c) || leading || trailing) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string rfc4514(const Name& name) {
  std::string out;
  // Encoded as C=DE then O=X, the name reads "O=X,C=DE".
  for (auto rdn = name.rbegin(); rdn != name.rend(); ++rdn) {
    if (!out.empty()) out += ',';
    for (std::size_t i = 0; i < rdn->size(); ++i) {
      if (i > 0) out += '+';
      out += attribute_text((*rdn)[i]);
    }
  }
  return out;
}

}  // namespace kalvex::x509
