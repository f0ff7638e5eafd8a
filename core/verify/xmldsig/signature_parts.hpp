#pragma once

#include <optional>
#include <vector>

#include "core/verify/xmldsig/scoped.hpp"

namespace kalvex::verify::xmldsig {

// A Signature element laid out as XML-DSig orders it: SignedInfo,
// SignatureValue, at most one KeyInfo, then Objects, with nothing but white
// space between them; SignedInfo holds CanonicalizationMethod,
// SignatureMethod, then the References. All in the XML Signature namespace.
struct SignatureParts {
  Scoped signed_info;
  Scoped canonicalization_method;
  Scoped signature_method;
  std::vector<Scoped> references;
  Scoped signature_value;
  std::optional<Scoped> key_info;
  std::vector<Scoped> objects;
};

// None when the element holds anything else, in any other order: content
// hidden among a signature's unsigned children is how wrapping attacks work.
std::optional<SignatureParts> signature_parts(const Scoped& signature);

// Whether an Object carries more than a lone XAdES QualifyingProperties.
bool is_content_bearing(const Scoped& object);

}  // namespace kalvex::verify::xmldsig
