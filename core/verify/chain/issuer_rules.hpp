#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"

// The RFC 5280 conditions a chain walk puts on the certificates it takes.
namespace kalvex::verify::chain {

// Issuer name equals subject name.
bool is_self_issued(const cms::Certificate& cert);

// basicConstraints present with cA true.
bool is_ca(const cms::Certificate& cert);

// The first critical extension this verifier does not read, as a dotted OID
// ("" for one that cannot be read); none when every critical one is known.
std::optional<std::string> unknown_critical_extension(const cms::Certificate& cert);

// Why `issuer` may not issue below it, given the certificates already on the
// path (the leaf first, each issuer after); none when it may: keyCertSign
// when it has keyUsage, and no more non-self-issued intermediates below it
// than its pathLenConstraint.
std::optional<std::string> issuing_refusal(const cms::Certificate& issuer,
                                           const std::vector<cms::Certificate>& below);

}  // namespace kalvex::verify::chain
