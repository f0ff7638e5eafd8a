#pragma once

#include <optional>
#include <string>

#include "core/verify/revocation/certificate_list.hpp"
#include "platform/asn1/certificate.hpp"

namespace kalvex::verify::revocation {

// Why the CRL cannot speak for the leaf's whole status, or none when it is a
// complete CRL for it: a delta CRL, one scoped by its issuingDistributionPoint
// (CA or attribute certificates only, some reasons only, indirect, or a point
// the leaf's cRLDistributionPoints do not name), or one with a critical
// extension this reader does not handle, on the list or on an entry.
std::optional<std::string> incomplete_for_leaf(const CertificateList& crl,
                                               const asn1::CertificateFields& leaf);

}  // namespace kalvex::verify::revocation
