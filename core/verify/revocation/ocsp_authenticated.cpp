/*
 * Decides whether an OCSP response carries a signature that leads back to the issuer. The issuer's
 * own key is tried first; if that fails, delegate_signed goes through the embedded certificates
 * and looks for one that the issuer signed and that in turn signed the response. The signer is
 * found by trying keys, not by the responder's name. Only one step of delegation is possible,
 * since each candidate is checked against the issuer itself.
 */
#include "core/verify/revocation/ocsp_authenticated.hpp"

#include <algorithm>

#include "core/verify/chain/name_cn.hpp"
#include "core/verify/revocation/signature.hpp"
#include "platform/asn1/extensions.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/time.hpp"
#include "platform/log/log.hpp"

namespace kalvex::verify::revocation {
namespace {

constexpr log::Logger kLog{"verify::revocation"};
constexpr std::string_view kOcspSigning = "1.3.6.1.5.5.7.3.9";

// A certificate without the extension yields false, so the permission to sign OCSP responses must
// be stated outright.
bool has_ocsp_signing_eku(const asn1::CertificateFields& cert) {
  const auto purposes = asn1::extended_key_usage(cert);
  return purposes && std::ranges::any_of(*purposes, [](ByteView purpose) {
           return asn1::oid_is(purpose, kOcspSigning);
         });
}

// The checks a delegate's own certificate must pass beside the issuer's
// signature and the OCSP-signing purpose; each failure is logged.
bool delegate_usable(std::size_t index, const asn1::CertificateFields& cert,
                     std::int64_t produced_at) {
  const auto validity = asn1::validity_seconds(cert.validity);
  // Both ends are inclusive: with notBefore=100 and notAfter=200, producedAt 200 passes and 201
  // does not. The time compared is the response's own, neither the current clock nor the POE.
  if (!validity || produced_at < validity->not_before || produced_at > validity->not_after) {
    kLog.warn(
        "ocsp_authenticated: delegate[{}] subject={} is not valid at producedAt={} (notBefore={} "
        "notAfter={}) — not accepted as a delegate",
        index, chain::name_label(cert.subject), produced_at, validity ? validity->not_before : 0,
        validity ? validity->not_after : 0);
    return false;
  }
  if (!asn1::key_usage_allows(cert, asn1::KeyUsageBit::DigitalSignature)) {
    kLog.warn(
        "ocsp_authenticated: delegate[{}] subject={} has keyUsage without digitalSignature — not "
        "accepted as a delegate",
        index, chain::name_label(cert.subject));
    return false;
  }
  return true;
}

// Here signature is the one on the response, while delegate_signature below is the one on the
// delegate's certificate. A candidate that does not parse or has an unaligned signature is
// skipped, so a broken certificate does not block a later one.
bool delegate_signed(const BasicOcspResponse& response, ByteView signature,
                     const cms::Certificate& issuer) {
  for (std::size_t i = 0; i < response.certs.size(); ++i) {
    const auto delegate = cms::Certificate::parse(response.certs[i]);
    if (!delegate) {
      kLog.warn("ocsp_authenticated: delegate[{}] tbsCertificate did not re-encode", i);
      continue;
    }
    const asn1::CertificateFields& fields = delegate->fields();
    const auto delegate_signature = aligned_signature(fields.signature);
    if (!delegate_signature) {
      kLog.warn("ocsp_authenticated: delegate[{}] signature field empty/unaligned", i);
      continue;
    }
    const bool issuer_signed =
        signed_by(issuer, fields.tbs, *delegate_signature, fields.signature_algorithm);
    const bool ocsp_signing = has_ocsp_signing_eku(fields);
    // Evaluated left to right, so the response is checked against the delegate's key only after
    // the issuer's signature, the purpose and the usability hold. Without the issuer's signature,
    // any certificate embedded in the response could vouch for it.
    const bool signed_this_response =
        issuer_signed && ocsp_signing && delegate_usable(i, fields, response.produced_at) &&
        signed_by(*delegate, response.tbs, signature, response.signature_algorithm);
    kLog.debug(
        "ocsp_authenticated: delegate[{}] subject={} issuer_signed={} has_ocsp_signing_eku={} "
        "signed_this_response={}",
        i, chain::name_label(fields.subject), issuer_signed, ocsp_signing, signed_this_response);
    if (signed_this_response) return true;
  }
  return false;
}

}  // namespace

bool ocsp_authenticated(const BasicOcspResponse& response, const cms::Certificate& issuer) {
  const auto signature = aligned_signature(response.signature);
  if (!signature) {
    kLog.warn("ocsp_authenticated: response signature field is empty/unaligned bits");
    return false;
  }
  kLog.debug(
      "ocsp_authenticated: response.signatureAlgorithm oid={} issuer={} embedded_delegate_certs={}",
      algorithm_oid(response.signature_algorithm), chain::name_label(issuer.fields().subject),
      response.certs.size());
  if (signed_by(issuer, response.tbs, *signature, response.signature_algorithm)) {
    kLog.debug("ocsp_authenticated: signed directly by the issuer — ok");
    return true;
  }
  kLog.debug(
      "ocsp_authenticated: NOT directly signed by the issuer (or an unsupported alg) — trying "
      "embedded delegate cert(s)");
  // A response without certificates and one whose certificates all fail both fall through to the
  // final warning and false.
  if (response.certs.empty()) {
    kLog.debug("ocsp_authenticated: response carries no embedded certs at all");
  } else if (delegate_signed(response, *signature, issuer)) {
    return true;
  }
  kLog.warn("ocsp_authenticated: FINAL — no authentication path succeeded");
  return false;
}

}  // namespace kalvex::verify::revocation
