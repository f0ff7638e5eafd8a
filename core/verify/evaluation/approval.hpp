#pragma once

#include <cstdint>
#include <optional>

#include "core/verify/evaluation/evaluate_signature.hpp"

namespace kalvex::verify {

// An approval signature (a PDF signature or a CAdES SignerInfo). Fills
// everything but the coverage fields, the indication and `trusted`.
SignatureReport evaluate_approval(const pdf::SignatureInstance& instance, const Trust& trust,
                                  const dss::DssMaterial& dss, std::int64_t at,
                                  const LongTermFacts& long_term,
                                  const std::optional<CadesContext>& cades);

}  // namespace kalvex::verify
