#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/revocation/status.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::verify::revocation {

// One revokedCertificates entry.
struct RevokedEntry {
  ByteView serial;  // INTEGER content octets
  std::int64_t revocation_date = 0;
  ByteView extensions;  // content of crlEntryExtensions; empty when absent
};

// An X.509 CertificateList (RFC 5280), as views into its DER.
struct CertificateList {
  ByteView tbs;     // TBSCertList, whole element (the signed bytes)
  ByteView issuer;  // Name, whole element
  UpdateWindow window;
  std::vector<RevokedEntry> revoked;
  ByteView extensions;           // content of crlExtensions; empty when absent
  ByteView signature_algorithm;  // the outer AlgorithmIdentifier, whole element
  asn1::Element signature;       // the BIT STRING
};

std::optional<CertificateList> read_certificate_list(ByteView der);

}  // namespace kalvex::verify::revocation
