#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/report/report.hpp"
#include "core/verify/xmldsig/outcome.hpp"
#include "core/verify/xmldsig/signed_document.hpp"

namespace kalvex::verify::xades {

struct XadesEvaluation {
  SignatureReport report;
  std::vector<std::string> covered;  // what the verified references cover; empty otherwise
};

// One XML signature as a report, at level B-B: the core check, the binding
// of the signed properties to the KeyInfo certificate, then the chain from it
// (through the other KeyInfo certificates) to `anchors` at `at` (Unix
// seconds). Never fails.
XadesEvaluation evaluate_one(const xmldsig::SignedDocument& document,
                             const xmldsig::Located& signature,
                             const xmldsig::ReferenceResolver& resolver,
                             const std::vector<Bytes>& anchors, std::int64_t at);

}  // namespace kalvex::verify::xades
