#pragma once

#include <string_view>

#include "base/bytes.hpp"
#include "core/pades/error.hpp"

namespace kalvex::pades::signed_attrs {

// An Attribute: the type and a SET OF holding the one DER value.
Result<Bytes> attr(std::string_view type_oid, ByteView value);

// The DER SET OF content type (id-data), CMS algorithm protection (SHA-256
// with sha256WithRSAEncryption), message digest and signing certificate v2,
// in DER order. There is deliberately no signing-time attribute: the time
// lives in the signature dictionary.
Result<Bytes> build_attributes(ByteView message_digest, ByteView signer_cert);

}  // namespace kalvex::pades::signed_attrs

namespace kalvex::pades::ess {

// SigningCertificateV2 with one ESSCertIDv2 for `signer_cert`: the SHA-256
// of the certificate bytes as passed (hashAlgorithm left at its default) and
// the issuer and serial number copied from the certificate.
Result<Bytes> build_signing_certificate_v2(ByteView signer_cert);

}  // namespace kalvex::pades::ess
