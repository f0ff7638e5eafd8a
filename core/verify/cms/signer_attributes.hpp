#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "core/verify/cms/digest_alg.hpp"
#include "core/verify/cms/signed_data.hpp"

namespace kalvex::verify::cms {

// The first value of the first signed attribute of type `oid` (dotted); none
// when there is no such attribute or it has no values (a later attribute of
// the same type is not consulted).
std::optional<asn1::Element> signed_attr_value(const SignerInfo& info, std::string_view oid);

// The contents of the message-digest attribute's OCTET STRING.
std::optional<ByteView> message_digest_attr(const SignerInfo& info);

// The content hashed with the SignerInfo's digestAlgorithm, SHA-256 when
// that is none of SHA-256/384/512.
Bytes expected_message_digest(const SignerInfo& info, ByteView content);
// The same over content given as pieces (such as a PDF's two byte ranges).
Bytes expected_message_digest(const SignerInfo& info, std::span<const ByteView> content);

enum class EssBindingKind { Absent, Unusable, Bound };

// The reading of the signing-certificate-v2 attribute: the first entry's
// hash algorithm (SHA-256 when left out) and certificate hash.
struct EssBinding {
  EssBindingKind kind = EssBindingKind::Absent;
  DigestAlg algorithm = DigestAlg::Sha256;
  ByteView cert_hash;
};

EssBinding ess_binding(const SignerInfo& info);

// The reading of the signing-certificate attribute of version 1 (RFC 2634),
// whose entries hash the certificate with SHA-1: the first entry's hash.
struct EssV1Binding {
  EssBindingKind kind = EssBindingKind::Absent;
  ByteView sha1_hash;
};

EssV1Binding ess_v1_binding(const SignerInfo& info);

}  // namespace kalvex::verify::cms
