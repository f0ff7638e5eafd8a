#pragma once

#include "core/base/bytes.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::asn1 {

// The fields of an X.509 certificate the signing code needs, as views into
// the certificate's own bytes (so copies are byte-exact).
struct CertificateFields {
  ByteView tbs;             // TBSCertificate, whole element
  ByteView serial_content;  // content octets of serialNumber
  ByteView issuer;          // issuer Name, whole element
  ByteView subject;         // subject Name, whole element
  ByteView spki;            // SubjectPublicKeyInfo, whole element
};

// `der` must hold exactly one certificate.
Result<CertificateFields> parse_certificate(ByteView der);

}  // namespace kalvex::asn1
