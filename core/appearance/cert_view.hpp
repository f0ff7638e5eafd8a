#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvex::appearance {

// The value of the first part of a distinguished-name text that names
// `attribute` (ASCII, compared without case), escapes kept as written.
// Parts are split at unescaped commas only; a multi-valued RDN stays whole.
std::optional<std::string> extract_rdn(std::string_view dn, std::string_view attribute);

// The signer as the appearance needs it.
struct CertView {
  std::string name;         // subject CN, else O, else empty
  std::string eshs_issuer;  // issuer CN, else O, else empty

  static CertView from_dn(std::string_view subject, std::string_view issuer);

  bool operator==(const CertView&) const = default;
};

}  // namespace kalvex::appearance
