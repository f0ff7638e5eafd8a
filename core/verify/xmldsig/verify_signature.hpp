#pragma once

#include "core/verify/xmldsig/outcome.hpp"
#include "core/verify/xmldsig/signed_document.hpp"

namespace kalvex::verify::xmldsig {

// The core check of one signature of the document: the KeyInfo certificate,
// every Reference, the coverage of the signed content, then SignatureValue
// over the canonical SignedInfo. Never fails; every problem is a status.
XmlSigOutcome verify_signature_with(const SignedDocument& document, const Located& signature,
                                    const ReferenceResolver& resolver);

}  // namespace kalvex::verify::xmldsig
