/*
 * Maps the algorithm and namespace URIs found in a signature to the values the checks work with.
 * The lookups compare the whole string exactly, and an unlisted URI gives none or false, which
 * callers turn into a refusal.
 */
#include "core/verify/xmldsig/algorithms.hpp"

#include <array>

namespace kalvex::verify::xmldsig {

// The final '#' is part of each URI, so the same text without it does not match.
bool is_xades_namespace(std::string_view uri) {
  constexpr std::array<std::string_view, 4> kXades = {
      "http://uri.etsi.org/01903/v1.3.2#", "http://uri.etsi.org/01903/v1.1.1#",
      "http://uri.etsi.org/01903/v1.4.1#", "http://uri.etsi.org/01903#"};
  for (const auto xades : kXades) {
    if (uri == xades) return true;
  }
  return false;
}

// SHA-384 sits under xmldsig-more and the other two under xmlenc, so the URIs cannot be built from
// one prefix. SHA-1 has no entry and gives none.
std::optional<cms::DigestAlg> digest_method(std::string_view uri) {
  if (uri == "http://www.w3.org/2001/04/xmlenc#sha256") return cms::DigestAlg::Sha256;
  if (uri == "http://www.w3.org/2001/04/xmldsig-more#sha384") return cms::DigestAlg::Sha384;
  if (uri == "http://www.w3.org/2001/04/xmlenc#sha512") return cms::DigestAlg::Sha512;
  return std::nullopt;
}

// Key type and digest come from one URI together, so a key of the other type can be told apart
// from the method the signature declares.
std::optional<SignatureMethod> signature_method(std::string_view uri) {
  struct Row {
    std::string_view uri;
    SignatureMethod method;
  };
  // The array size is fixed at 6; a new method needs both a row and a larger size.
  constexpr std::array<Row, 6> kMethods = {{
      {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", {KeyType::Rsa, cms::DigestAlg::Sha256}},
      {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha384", {KeyType::Rsa, cms::DigestAlg::Sha384}},
      {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", {KeyType::Rsa, cms::DigestAlg::Sha512}},
      {"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256",
       {KeyType::Ecdsa, cms::DigestAlg::Sha256}},
      {"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha384",
       {KeyType::Ecdsa, cms::DigestAlg::Sha384}},
      {"http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha512",
       {KeyType::Ecdsa, cms::DigestAlg::Sha512}},
  }};
  for (const auto& row : kMethods) {
    if (row.uri == uri) return row.method;
  }
  return std::nullopt;
}

}  // namespace kalvex::verify::xmldsig
