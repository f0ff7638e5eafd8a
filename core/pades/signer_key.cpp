/*
 * Takes the public key out of the signer's certificate and answers two questions with it: is it an
 * RSA key, and does a finished raw signature match it. Both checks parse the certificate afresh
 * and share no state. A certificate that cannot be parsed returns the parse step's own error,
 * while trouble with the key becomes a crypto signer error.
 */
#include "core/pades/signer_key.hpp"

#include "core/pades/der_step.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/crypto/public_key.hpp"

namespace kalvex::pades {
namespace {

Result<ByteView> signer_spki(ByteView signer_cert) {
  auto cert = der_step("leaf parse", asn1::parse_certificate(signer_cert));
  if (!cert) return std::unexpected(cert.error());
  return cert->spki;
}

PadesError crypto_error(std::string text) {
  return PadesError::signer(SignError::crypto(std::move(text)));
}

}  // namespace

Result<void> require_rsa_signer(ByteView signer_cert) {
  auto spki = signer_spki(signer_cert);
  if (!spki) return std::unexpected(spki.error());
  auto kind = crypto::spki_key_kind(*spki);
  if (!kind) return std::unexpected(crypto_error("signer certificate key: " + kind.error()));
  if (*kind != crypto::KeyKind::Rsa) {
    return std::unexpected(crypto_error(
        "signer certificate key is not RSA; only sha256WithRSAEncryption signatures are made"));
  }
  return {};
}

Result<void> check_raw_signature(ByteView signer_cert, ByteView signed_hash, ByteView signature) {
  auto spki = signer_spki(signer_cert);
  if (!spki) return std::unexpected(spki.error());
  // Two levels of failure: the outer result holds an error when the check could not be carried
  // out, the inner bool is false when it ran and found no match. A held false still counts as a
  // result, so each needs its own test.
  auto ok = crypto::verify_rsa_pkcs1_sha256(*spki, signed_hash, signature);
  if (!ok) return std::unexpected(crypto_error("signer certificate key: " + ok.error()));
  if (!*ok) {
    return std::unexpected(
        crypto_error("signature does not verify with the signer certificate's public key"));
  }
  return {};
}

}  // namespace kalvex::pades
