/*
 * Checks raw signature bytes against a certificate's public key. `check_signature_value` picks RSA
 * or ECDSA by the method's key type, and both paths hash the signed bytes with the method's
 * digest. An error text means the check could not be made, while false means it was made and the
 * signature does not match.
 */
#include "core/verify/xmldsig/signature_value.hpp"

#include "core/verify/cms/public_keys.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/raw_key.hpp"

namespace kalvex::verify::xmldsig {
namespace {

// An unsigned big-endian number as a DER INTEGER.
Bytes der_integer(ByteView number) {
  while (number.size() > 1 && number.front() == 0) number = number.subspan(1);
  Bytes content;
  // A DER INTEGER is signed, so a leading byte of 0x80 or more needs a zero before it to stay
  // positive: 00 9F is stripped to 9F and written as 00 9F, while 00 12 becomes 12.
  if (!number.empty() && (number.front() & 0x80) != 0) content.push_back(0);
  content.insert(content.end(), number.begin(), number.end());
  return asn1::tlv(asn1::tag::kInteger, content);
}

std::expected<bool, std::string> rsa_pkcs1_verify(const cms::Certificate& signer,
                                                  cms::DigestAlg digest, ByteView signed_bytes,
                                                  ByteView signature) {
  const auto key = cms::rsa_public_key(signer);
  if (!key) return std::unexpected("imzacı anahtarı RSA değil");
  const Bytes digest_info = cms::digest_info(digest, cms::hash(digest, signed_bytes));
  return crypto::verify_rsa_pkcs1(*key, digest_info, signature);
}

std::expected<bool, std::string> ecdsa_verify(const cms::Certificate& signer, cms::DigestAlg digest,
                                              ByteView signed_bytes, ByteView signature) {
  const auto key = cms::ec_public_key(signer.fields().spki);
  // P-521 must stop here, since the size choice below treats every curve but P-256 as P-384.
  if (!key || key->curve == crypto::Curve::P521) {
    return std::unexpected("desteklenmeyen EC eğrisi (yalnız P-256/P-384)");
  }
  const std::size_t half = key->curve == crypto::Curve::P256 ? 32 : 48;
  // The two halves have no separator, so the total length must be exact for the split: 64 bytes
  // for P-256, 96 for P-384.
  if (signature.size() != 2 * half) {
    return std::unexpected("ECDSA imza kodlaması P1363 (r‖s) değil");
  }
  const Bytes r = der_integer(signature.first(half));
  const Bytes s = der_integer(signature.last(half));
  // The verifier takes a DER SEQUENCE of two INTEGERs, so r and s are repacked from their
  // fixed-width form.
  return crypto::verify_ecdsa_prehashed(*key, cms::hash(digest, signed_bytes),
                                        asn1::sequence({r, s}));
}

}  // namespace

std::expected<bool, std::string> check_signature_value(const cms::Certificate& signer,
                                                       SignatureMethod method,
                                                       ByteView signed_bytes, ByteView signature) {
  if (method.key == KeyType::Rsa) {
    return rsa_pkcs1_verify(signer, method.digest, signed_bytes, signature);
  }
  return ecdsa_verify(signer, method.digest, signed_bytes, signature);
}

}  // namespace kalvex::verify::xmldsig
