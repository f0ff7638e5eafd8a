#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/verify/dss/dss_material.hpp"
#include "core/verify/evaluation/trust.hpp"
#include "core/verify/pdf/signature_instance.hpp"
#include "core/verify/report/report.hpp"

namespace kalvex::verify {

// How a CAdES SignerInfo is checked.
struct CadesContext {
  std::size_t signer_index = 0;
  std::string content_type;  // dotted OID the content-type attribute must equal
  bool require_ess = false;  // signing-certificate-v2 mandatory
};

// What the rest of the file adds to a signature's level.
struct LongTermFacts {
  // A later revision added or changed the document security store, which
  // holds a usable item.
  bool validation_data = false;
  // A later document timestamp that proves existence covers that revision.
  bool archive_timestamp = false;
};

// One signature's report: the CMS checks, the signature timestamp, the
// chain to `trust`'s anchors at the proved or the given time (`at`, Unix
// seconds) and the revocation material of `dss`. A document timestamp is
// judged as a timestamp of the signed content. Never fails.
SignatureReport evaluate_signature(const pdf::SignatureInstance& instance, const Trust& trust,
                                   const dss::DssMaterial& dss, std::int64_t at,
                                   const LongTermFacts& long_term,
                                   const std::optional<CadesContext>& cades);

}  // namespace kalvex::verify
