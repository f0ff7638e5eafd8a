/*
 * Reduces a certificate's subject and issuer strings to one short name each. A string is cut at
 * its unescaped commas and the parts are searched for CN, then for O; with neither, the name is
 * empty.
 */
#include "core/appearance/cert_view.hpp"

#include <vector>

#include "base/text.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::appearance {
namespace {

// A backslash shields the next character and stays in the part: CN=A\,B,O=C is cut only at index
// 7, into CN=A\,B and O=C. An empty string gives one empty part.
std::vector<std::string_view> split_unescaped_commas(std::string_view dn) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  bool escaped = false;
  for (std::size_t i = 0; i < dn.size(); ++i) {
    if (escaped) {
      escaped = false;
    } else if (dn[i] == '\\') {
      escaped = true;
    } else if (dn[i] == ',') {
      parts.push_back(dn.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(dn.substr(start));
  return parts;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  return text::ascii_lower(a) == text::ascii_lower(b);
}

// A CN that is present but empty counts as found, so O is not tried.
std::string name_of(std::string_view dn) {
  if (auto cn = extract_rdn(dn, "CN")) return *cn;
  if (auto o = extract_rdn(dn, "O")) return *o;
  return {};
}

}  // namespace

std::optional<std::string> extract_rdn(std::string_view dn, std::string_view attribute) {
  for (std::string_view part : split_unescaped_commas(dn)) {
    part = trim_white_space(part);
    // Comparing raw bytes also rejects a prefix that ends inside a multi-byte
    // character: its bytes are never ASCII letters or '='.
    if (part.size() > attribute.size() &&
        ascii_equal_ignoring_case(part.substr(0, attribute.size()), attribute) &&
        part[attribute.size()] == '=') {
      // The first match wins, and its escapes are left as written.
      return std::string(part.substr(attribute.size() + 1));
    }
  }
  return std::nullopt;
}

CertView CertView::from_dn(std::string_view subject, std::string_view issuer) {
  return CertView{name_of(subject), name_of(issuer)};
}

}  // namespace kalvex::appearance
