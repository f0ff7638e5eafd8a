#pragma once

#include "base/bytes.hpp"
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
  ByteView extensions;      // content of the SEQUENCE OF Extension; empty when absent
  ByteView validity;        // content of the Validity SEQUENCE (read by asn1::validity_seconds)
  ByteView signature_algorithm;  // the outer AlgorithmIdentifier, whole element
  Element signature;             // the signatureValue BIT STRING
};

struct Extension {
  bool critical = false;
  ByteView value;  // content of extnValue
};

// The extension of type `oid` (dotted), or none.
std::optional<Extension> find_extension(const CertificateFields& cert, std::string_view oid);

// The subjectPublicKey BIT STRING of a SubjectPublicKeyInfo (whole element).
Result<Element> subject_public_key(ByteView spki);

// `der` must hold exactly one certificate.
Result<CertificateFields> parse_certificate(ByteView der);

}  // namespace kalvex::asn1
