#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "core/revocation/fetcher.hpp"

namespace kalvex::revocation {

// What long-term validation needs for a chain, in the order obtained.
struct RevocationMaterial {
  std::vector<Bytes> ocsp_responses;  // bodies as the responders sent them
  std::vector<Bytes> crls;            // DER CertificateLists
};

// Transport calls one collection makes at most (OCSP and CRL together).
inline constexpr int kMaxFetchAttempts = 16;
inline constexpr std::size_t kMaxCrlUrlsPerCert = 4;

// The extnValue octets of the first extension `oid` (dotted) of a DER certificate.
std::optional<Bytes> ext_value(ByteView cert, std::string_view oid);

// An unsigned OCSPRequest with one SHA-1 CertID for `cert`, issued by `issuer`.
std::optional<Bytes> build_ocsp_request(ByteView cert, ByteView issuer);

// OCSP responses (by the leaf's AIA, issuer from the chain) or else CRLs (by
// the distribution points) for every non-root certificate of `chain`. Never
// fails: what cannot be had is logged and skipped.
RevocationMaterial collect_for_chain(const std::vector<Bytes>& chain, RevocationFetcher& fetcher);

}  // namespace kalvex::revocation
