/*
 * Decides whether a SignerInfo's signature holds for a given signer certificate and content
 * digest. The verify_signer functions first have crypto_support rule out algorithms that
 * contradict each other or cannot be checked, and only then compare digests and verify. With
 * signed attributes the proof has two links: the message-digest attribute ties the content to the
 * attributes, and the signature covers the attributes. Without them the signature covers the
 * content digest directly. signature_over picks ECDSA or RSA and relies on crypto_support having
 * run before it. The first check that fails fixes the verdict, so the order of the checks decides
 * what is reported.
 */
#include "core/verify/cms/signer_verify.hpp"

#include <algorithm>

#include "core/verify/cms/algorithm_protection.hpp"
#include "core/verify/cms/digest_alg.hpp"
#include "core/verify/cms/pss.hpp"
#include "core/verify/cms/public_keys.hpp"
#include "core/verify/cms/signature_algorithm.hpp"
#include "core/verify/cms/signer_attributes.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::cms {
namespace {

namespace oids = asn1::oids;

bool signature_is(const SignerInfo& info, std::string_view oid) {
  return asn1::oid_is(info.signature_algorithm.oid, oid);
}

// Tests the key and its curve before anything is hashed, so that a key on another curve is
// reported as unsupported and not as a bad signature.
SignerCheck ecdsa_support(crypto::Curve curve, const Certificate& signer) {
  const auto key = ec_public_key(signer.fields().spki);
  if (!key || key->curve != curve) {
    return SignerCheck::unsupported("ECDSA on an unsupported curve (only P-256/P-384 offline)");
  }
  return SignerCheck::valid();
}

// The DER SET OF the signature covers: the stored [0] value under its
// universal tag, its members sorted when it came in BER.
asn1::Result<Bytes> signed_attrs_der(const SignerInfo& info) {
  // Only the tag changes: a value stored as A0, length, content is hashed as 31 with the same
  // length and content. Hashing it under A0 would make good signatures fail. signed_attrs_element
  // must be present, which verify_signer_over_digest checks before it calls this.
  Bytes stored = asn1::tlv(asn1::tag::kSet, info.signed_attrs_element->content);
  if (!info.signed_attrs_reencoded) return stored;
  // Attributes that came in BER may stand in any order, while DER sorts the members of a SET OF by
  // their encodings. The members are copied whole and set_of puts them in that order. DER input
  // skips this and is hashed in the order it was stored.
  auto members = asn1::read_set_members(*asn1::read_one(stored));
  if (!members) return std::unexpected(members.error());
  std::vector<Bytes> encodings;
  for (const asn1::Element& member : *members)
    encodings.emplace_back(member.whole.begin(), member.whole.end());
  return asn1::set_of(std::move(encodings));
}

// ECDSA over a message hash on the curve the signature algorithm names.
SignerCheck ecdsa_verify(const Certificate& signer, ByteView signature, ByteView message_hash,
                         crypto::Curve curve, const char* curve_text, const char* key_text) {
  // The curve is tested here as well because ecdsa_verify_attrs and ecdsa_verify_attrs_384 come
  // this way without crypto_support.
  const auto key = ec_public_key(signer.fields().spki);
  if (!key || key->curve != curve) return SignerCheck::unsupported(curve_text);
  if (!is_ecdsa_sig_value(signature)) {
    return SignerCheck::unsupported("ECDSA signature encoding unreadable");
  }
  // There are three outcomes: no result is reported as an unreadable key with key_text, false
  // means the signature does not match, and true means it does.
  const auto ok = crypto::verify_ecdsa_prehashed(*key, message_hash, signature);
  if (!ok) return SignerCheck::unsupported(key_text);
  return *ok ? SignerCheck::valid() : SignerCheck::signature_invalid();
}

SignerCheck ecdsa_verify_256(const Certificate& signer, ByteView signature, ByteView message_hash) {
  return ecdsa_verify(signer, signature, message_hash, crypto::Curve::P256,
                      "unsupported EC curve (only P-256 offline)",
                      "EC P-256 public key unreadable");
}

SignerCheck ecdsa_verify_384(const Certificate& signer, ByteView signature, ByteView message_hash) {
  return ecdsa_verify(signer, signature, message_hash, crypto::Curve::P384,
                      "unsupported EC curve (only P-256/P-384 offline)",
                      "EC P-384 public key unreadable");
}

// RSA over a message hash made with the SignerInfo's digestAlgorithm.
SignerCheck rsa_verify(const Certificate& signer, const SignerInfo& info, ByteView message_hash) {
  const DigestAlg digest =
      digest_alg_from_oid(info.digest_algorithm.oid).value_or(DigestAlg::Sha256);
  const auto key = rsa_public_key(signer);
  if (!key) return SignerCheck::malformed("signer key not RSA / unreadable");
  // Any RSA label other than PSS is verified as PKCS #1 v1.5, where the signed block holds a
  // DigestInfo naming the hash algorithm, so the bare hash is wrapped first. A verification that
  // cannot be carried out counts as an invalid signature here, unlike in the PSS branch, where it
  // is Unsupported.
  if (!signature_is(info, oids::kRsaPss)) {
    const bool ok =
        crypto::verify_rsa_pkcs1(*key, digest_info(digest, message_hash), info.signature)
            .value_or(false);
    return ok ? SignerCheck::valid() : SignerCheck::signature_invalid();
  }
  const PssSupport support = pss_support(info.signature_algorithm.whole, digest);
  const auto ok = pss_verify_as_supported(support, *key, digest, message_hash, info.signature);
  if (!ok) return SignerCheck::unsupported("RSASSA-PSS params unsupported");
  if (*ok) return SignerCheck::valid();
  // When the parameters leave out saltLength, a failed check does not show that the signature is
  // wrong, so the verdict is Unsupported. With the salt length stored, the same failure is
  // SignatureInvalid.
  if (support.kind == PssSupportKind::OmittedSalt) {
    return SignerCheck::unsupported("RSASSA-PSS omitted saltLength; none verified");
  }
  return SignerCheck::signature_invalid();
}

// The signature over a message hash, by the SignerInfo's algorithm, once
// crypto_support accepted it.
SignerCheck signature_over(const Certificate& signer, const SignerInfo& info,
                           ByteView message_hash) {
  if (signature_is(info, oids::kEcdsaWithSha256)) {
    return ecdsa_verify_256(signer, info.signature, message_hash);
  }
  if (signature_is(info, oids::kEcdsaWithSha384)) {
    return ecdsa_verify_384(signer, info.signature, message_hash);
  }
  return rsa_verify(signer, info, message_hash);
}

}  // namespace

SignerCheck crypto_support(const SignerInfo& info, const Certificate& signer) {
  const auto digest = digest_alg_from_oid(info.digest_algorithm.oid);
  if (!digest) {
    return SignerCheck::unsupported("digestAlgorithm " +
                                    asn1::oid_text(info.digest_algorithm.oid).value_or("") +
                                    " is not SHA-256/384/512");
  }
  // A SHA-256 digestAlgorithm with a 48-byte message-digest stops here as Unsupported; compared
  // later, it would be reported as changed content. A missing attribute passes, since
  // verify_signer_without_attrs has none and the other callers test for it themselves.
  if (const auto attr = message_digest_attr(info); attr && attr->size() != output_size(*digest)) {
    return SignerCheck::unsupported("message-digest length disagrees with the digestAlgorithm");
  }
  switch (algorithm_protection(info)) {
    case AlgorithmProtection::Absent:
    case AlgorithmProtection::Matches:
      break;
    case AlgorithmProtection::Differs:
      return SignerCheck::signature_invalid();
    case AlgorithmProtection::Unreadable:
      return SignerCheck::malformed("CMS algorithm-protection attribute unreadable");
  }
  const ByteView spki = signer.fields().spki;
  const KeyFamily key = has_rsa_algorithm(spki)  ? KeyFamily::Rsa
                        : has_ec_algorithm(spki) ? KeyFamily::Ec
                                                 : KeyFamily::Unknown;
  if (key == KeyFamily::Unknown) {
    return SignerCheck::unsupported("non-RSA/EC signer key needs the DSS engine");
  }
  // A label that does not fit the key or the digest was not made by it.
  const SignatureAlgorithmFacts named = signature_algorithm_facts(info.signature_algorithm.oid);
  // ecdsa-with-SHA384 beside a SHA-256 digestAlgorithm is a contradiction, as is an ECDSA label
  // with an RSA key. A label that names no digest is held to the key family alone.
  if (named.key != key || (named.names_digest && named.digest != *digest)) {
    return SignerCheck::signature_invalid();
  }
  if (signature_is(info, oids::kEcdsaWithSha256)) {
    return ecdsa_support(crypto::Curve::P256, signer);
  }
  if (signature_is(info, oids::kEcdsaWithSha384)) {
    return ecdsa_support(crypto::Curve::P384, signer);
  }
  if (signature_is(info, oids::kRsaPss) &&
      pss_support(info.signature_algorithm.whole, *digest).kind == PssSupportKind::Unsupported) {
    return SignerCheck::unsupported(
        "RSASSA-PSS hash/MGF does not match the digestAlgorithm (or unsupported)");
  }
  // An EC key whose label is neither of the two ECDSA ones above stops here. This is what lets
  // signature_over send everything else to rsa_verify.
  if (key == KeyFamily::Ec) {
    return SignerCheck::unsupported("non-RSA/EC signer key needs the DSS engine");
  }
  return SignerCheck::valid();
}

SignerCheck verify_signer_over_digest(const Certificate& signer, const SignerInfo& info,
                                      ByteView expected_digest) {
  if (!info.signed_attrs_element) return SignerCheck::malformed("no signedAttrs");
  if (SignerCheck support = crypto_support(info, signer); support.kind != SignerCheckKind::Valid) {
    return support;
  }
  const auto digest = message_digest_attr(info);
  if (!digest) return SignerCheck::malformed("no message-digest attr");
  // The digest is compared before the signature is verified. Changed content leaves the signature
  // over the attributes intact, so this comparison is the one that detects it.
  if (!std::ranges::equal(*digest, expected_digest)) return SignerCheck::digest_mismatch();
  const auto attrs = signed_attrs_der(info);
  if (!attrs) return SignerCheck::malformed("signedAttrs encode: " + attrs.error().text);
  const DigestAlg alg = digest_alg_from_oid(info.digest_algorithm.oid).value_or(DigestAlg::Sha256);
  return signature_over(signer, info, hash(alg, *attrs));
}

SignerCheck verify_signer_without_attrs(const Certificate& signer, const SignerInfo& info,
                                        ByteView expected_digest) {
  if (info.signed_attrs_element) return SignerCheck::malformed("signedAttrs present");
  if (SignerCheck support = crypto_support(info, signer); support.kind != SignerCheckKind::Valid) {
    return support;
  }
  // expected_digest goes in as the message hash and is not hashed again. It must have been made
  // with the SignerInfo's digestAlgorithm, as expected_message_digest does.
  return signature_over(signer, info, expected_digest);
}

SignerCheck verify_signer_full(const Certificate& signer, const SignerInfo& info,
                               ByteView expected_digest, std::string_view expected_content_type,
                               bool ess_required) {
  if (!info.signed_attrs_element) return SignerCheck::malformed("no signedAttrs");
  if (SignerCheck support = crypto_support(info, signer); support.kind != SignerCheckKind::Valid) {
    return support;
  }
  const auto content_type = signed_attr_value(info, oids::kContentType);
  if (!content_type || content_type->tag != asn1::tag::kOid) {
    return SignerCheck::malformed("missing content-type signed attr");
  }
  if (!asn1::oid_is(content_type->content, expected_content_type)) {
    return SignerCheck::malformed("content-type mismatch");
  }
  const auto digest = message_digest_attr(info);
  if (!digest) return SignerCheck::malformed("no message-digest attr");
  if (!std::ranges::equal(*digest, expected_digest)) return SignerCheck::digest_mismatch();
  const EssBinding ess = ess_binding(info);
  switch (ess.kind) {
    // A usable binding that names another certificate fails even when ess_required is false; that
    // flag only decides whether a missing or unusable attribute is tolerated. The hash covers the
    // whole certificate DER, so another certificate for the same key does not match.
    case EssBindingKind::Bound:
      if (!std::ranges::equal(hash(ess.algorithm, signer.der()), ess.cert_hash)) {
        return SignerCheck::signature_invalid();
      }
      break;
    case EssBindingKind::Unusable:
      if (ess_required) {
        return SignerCheck::unsupported(
            "ESS signing-certificate hashAlgorithm is not SHA-256/384/512");
      }
      break;
    case EssBindingKind::Absent:
      if (ess_required) return SignerCheck::malformed("missing ESS signing-certificate-v2");
      break;
  }
  // Nothing above has touched the signature yet. This call repeats the algorithm and digest
  // checks, which have passed by now, and then verifies it.
  return verify_signer_over_digest(signer, info, expected_digest);
}

SignerCheck ecdsa_verify_attrs(const Certificate& signer, ByteView signature,
                               ByteView signed_attrs_der) {
  // The caller passes the attributes already in their SET OF form; they are hashed as given, with
  // the digest fixed by the function and not read from a SignerInfo.
  return ecdsa_verify_256(signer, signature, hash(DigestAlg::Sha256, signed_attrs_der));
}

SignerCheck ecdsa_verify_attrs_384(const Certificate& signer, ByteView signature,
                                   ByteView signed_attrs_der) {
  return ecdsa_verify_384(signer, signature, hash(DigestAlg::Sha384, signed_attrs_der));
}

}  // namespace kalvex::verify::cms
