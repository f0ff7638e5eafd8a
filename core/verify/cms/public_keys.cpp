/*
 * Takes RSA and EC public keys out of SubjectPublicKeyInfo DER and applies structural and range
 * checks before handing them on. read_spki does the shared parsing; rsa_public_key and
 * ec_public_key then check the algorithm and read the key bytes in their own way. Both return
 * views into the input, so the DER must outlive the key. The has_*_algorithm tests take a shorter
 * path that looks only at the algorithm OID.
 */
#include "core/verify/cms/public_keys.hpp"

#include "platform/asn1/der.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::cms {
namespace {

namespace tag = asn1::tag;

struct Spki {
  asn1::Element algorithm_oid;
  std::optional<asn1::Element> parameters;
  ByteView key;  // the bit string's bytes after its unused-bits octet
};

// A SubjectPublicKeyInfo whose key bit string has no unused bits.
std::optional<Spki> read_spki(ByteView der) {
  auto spki = asn1::read_one(der);
  if (!spki || spki->tag != tag::kSequence) return std::nullopt;
  asn1::Reader fields(spki->content);
  auto algorithm = fields.next(tag::kSequence);
  auto key = fields.next(tag::kBitString);
  // Both reads happen before either result is tested; a missing element, or anything after the bit
  // string, rejects the structure.
  if (!algorithm || !key || !fields.at_end()) return std::nullopt;
  // The first content octet of a BIT STRING counts its unused bits. It must be 0 here, and it is
  // dropped from the key below.
  if (key->content.empty() || key->content[0] != 0) return std::nullopt;
  asn1::Reader parts(algorithm->content);
  auto oid = parts.next(tag::kOid);
  if (!oid) return std::nullopt;
  std::optional<asn1::Element> parameters;
  if (!parts.at_end()) {
    auto value = parts.next();
    if (!value || !parts.at_end()) return std::nullopt;
    parameters = *value;
  }
  return Spki{*oid, parameters, key->content.subspan(1)};
}

// The magnitude of a non-negative INTEGER, without its sign octet.
std::optional<ByteView> unsigned_integer(const asn1::Element& integer) {
  ByteView value = integer.content;
  if (value.empty() || (value[0] & 0x80) != 0) return std::nullopt;
  // DER puts a 00 octet before a value whose top bit is set, so 00 80 becomes 80. A lone 00 is
  // kept, so zero is one octet and not an empty view.
  if (value.size() > 1 && value[0] == 0) value = value.subspan(1);
  return value;
}

// Counts from the highest set bit: 01 00 01 is 24 bits less the 7 leading zeros of 01, so 17. A
// magnitude of several octets must not begin with 00, because the loop stops only at a set bit in
// the first octet.
std::size_t bit_length(ByteView magnitude) {
  if (magnitude.empty() || (magnitude.size() == 1 && magnitude[0] == 0)) return 0;
  std::size_t bits = magnitude.size() * 8;
  for (std::uint8_t top = magnitude[0]; (top & 0x80) == 0; top <<= 1) --bits;
  return bits;
}

bool is_odd(ByteView magnitude) { return !magnitude.empty() && (magnitude.back() & 1) != 0; }

// a > b for big-endian magnitudes without leading zeros.
bool greater(ByteView a, ByteView b) {
  if (a.size() != b.size()) return a.size() > b.size();
  // At equal length, lexicographic order of the octets is numeric order. The arguments are swapped
  // because b < a is the same as a > b.
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

constexpr std::uint64_t kMaxExponent = (std::uint64_t{1} << 33) - 1;

bool exponent_in_range(ByteView e) {
  // The length test comes first so that the value fits in 64 bits and the loop below cannot
  // overflow. The exact upper limit is enforced by the comparison with kMaxExponent.
  if (bit_length(e) > 34) return false;
  std::uint64_t value = 0;
  for (const std::uint8_t b : e) value = (value << 8) | b;
  // As the exponent must also be odd, the smallest one that passes is 3.
  return value >= 2 && value <= kMaxExponent && is_odd(e);
}

// Only a named curve is accepted: parameters that are not an OID, such as explicit curve
// parameters, give none.
std::optional<crypto::Curve> curve_of(const Spki& spki) {
  if (!asn1::oid_is(spki.algorithm_oid.content, asn1::oids::kEcPublicKey) || !spki.parameters ||
      spki.parameters->tag != tag::kOid) {
    return std::nullopt;
  }
  const ByteView curve = spki.parameters->content;
  if (asn1::oid_is(curve, asn1::oids::kP256)) return crypto::Curve::P256;
  if (asn1::oid_is(curve, asn1::oids::kP384)) return crypto::Curve::P384;
  if (asn1::oid_is(curve, asn1::oids::kP521)) return crypto::Curve::P521;
  return std::nullopt;
}

// Stops reading after the algorithm OID, so a key that rsa_public_key or ec_public_key refuses can
// still report its family.
bool algorithm_is(ByteView spki_der, std::string_view oid) {
  auto spki = asn1::read_one(spki_der);
  if (!spki || spki->tag != tag::kSequence) return false;
  asn1::Reader fields(spki->content);
  auto algorithm = fields.next(tag::kSequence);
  if (!algorithm) return false;
  asn1::Reader parts(algorithm->content);
  auto type = parts.next(tag::kOid);
  return type && asn1::oid_is(type->content, oid);
}

}  // namespace

std::optional<crypto::RsaPublicKey> rsa_public_key(ByteView spki_der) {
  const auto spki = read_spki(spki_der);
  if (!spki || !asn1::oid_is(spki->algorithm_oid.content, asn1::oids::kRsaEncryption)) {
    return std::nullopt;
  }
  // For RSA the bit string holds DER of its own, a SEQUENCE of modulus and exponent, so it is
  // parsed a second time.
  auto key = asn1::read_one(spki->key);
  if (!key || key->tag != tag::kSequence) return std::nullopt;
  asn1::Reader fields(key->content);
  auto n = fields.next(tag::kInteger);
  auto e = fields.next(tag::kInteger);
  if (!n || !e || !fields.at_end()) return std::nullopt;
  const auto modulus = unsigned_integer(*n);
  const auto exponent = unsigned_integer(*e);
  if (!modulus || !exponent) return std::nullopt;
  if (bit_length(*modulus) > 4096 || !is_odd(*modulus) || !greater(*modulus, *exponent) ||
      !exponent_in_range(*exponent)) {
    return std::nullopt;
  }
  return crypto::RsaPublicKey{*modulus, *exponent};
}

std::optional<crypto::RsaPublicKey> rsa_public_key(const Certificate& cert) {
  return rsa_public_key(cert.fields().spki);
}

std::optional<crypto::EcPublicKey> ec_public_key(ByteView spki_der) {
  const auto spki = read_spki(spki_der);
  if (!spki) return std::nullopt;
  const auto curve = curve_of(*spki);
  if (!curve) return std::nullopt;
  // The point is passed on as stored; its length and form are not examined here.
  return crypto::EcPublicKey{*curve, spki->key};
}

bool is_p256_key(const Certificate& cert) {
  const auto key = ec_public_key(cert.fields().spki);
  return key && key->curve == crypto::Curve::P256;
}

bool is_p384_key(const Certificate& cert) {
  const auto key = ec_public_key(cert.fields().spki);
  return key && key->curve == crypto::Curve::P384;
}

bool has_rsa_algorithm(ByteView spki) { return algorithm_is(spki, asn1::oids::kRsaEncryption); }
bool has_ec_algorithm(ByteView spki) { return algorithm_is(spki, asn1::oids::kEcPublicKey); }

// Checks the structure only; the values of the two INTEGERs are not looked at.
bool is_ecdsa_sig_value(ByteView signature) {
  auto value = asn1::read_one(signature);
  if (!value || value->tag != tag::kSequence) return false;
  asn1::Reader parts(value->content);
  auto r = parts.next(tag::kInteger);
  auto s = parts.next(tag::kInteger);
  return r && s && parts.at_end();
}

}  // namespace kalvex::verify::cms
