#pragma once

#include <string_view>

#include "core/verify/cms/certificate.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/cms/signer_check.hpp"

namespace kalvex::verify::cms {

// The SignerInfo's digest and signature algorithms agree with each other,
// with the signer's key and with a CMS algorithm-protection attribute (Valid
// when they do): SignatureInvalid when they contradict each other, as a
// signature algorithm for another kind of key or another digest does;
// Unsupported with the reason when the verifier cannot check them.
SignerCheck crypto_support(const SignerInfo& info, const Certificate& signer);

// The message-digest attribute against `expected_digest` and the signature
// over the DER signed attributes.
SignerCheck verify_signer_over_digest(const Certificate& signer, const SignerInfo& info,
                                      ByteView expected_digest);

// The signature of a SignerInfo without signed attributes, which covers the
// content digest itself (RFC 5652 5.4).
SignerCheck verify_signer_without_attrs(const Certificate& signer, const SignerInfo& info,
                                        ByteView expected_digest);

// The full check of one SignerInfo: algorithms, content type (dotted OID),
// message digest, the ESS signing-certificate-v2 binding to `signer` (needed
// when `ess_required`) and the signature.
SignerCheck verify_signer_full(const Certificate& signer, const SignerInfo& info,
                               ByteView expected_digest, std::string_view expected_content_type,
                               bool ess_required);

// ECDSA with SHA-256 on P-256, and with SHA-384 on P-384, over the DER signed
// attributes.
SignerCheck ecdsa_verify_attrs(const Certificate& signer, ByteView signature,
                               ByteView signed_attrs_der);
SignerCheck ecdsa_verify_attrs_384(const Certificate& signer, ByteView signature,
                                   ByteView signed_attrs_der);

}  // namespace kalvex::verify::cms
