/*
 * Checks that a timestamp token belongs to the digest that was sent and is signed by the
 * certificate it carries. The proof is a chain: the TSTInfo holds the digest, the messageDigest
 * attribute holds the hash of the TSTInfo, and the signature covers the signed attributes.
 * read_token parses first and guarantees the parts that the later steps use without testing. The
 * first failure ends the check, as a malformed-token error whose text names the step.
 */
#include "core/tsp/timestamp_check.hpp"

#include <algorithm>
#include <optional>

#include "core/verify/cms/signed_data.hpp"
#include "core/verify/cms/signer_certificate.hpp"
#include "core/verify/timestamp/tst_info.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/der.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/crypto/public_key.hpp"

namespace kalvex::tsp {
namespace {

using asn1::Element;
using asn1::Reader;
namespace cms = verify::cms;
namespace tag = asn1::tag;

constexpr std::string_view kExtendedKeyUsage = "2.5.29.37";
constexpr std::string_view kTimeStamping = "1.3.6.1.5.5.7.3.8";

TsaError fail(std::string text) { return TsaError::malformed("token check: " + text); }

// Converts an ASN.1 result into this module's error, with the name of the step in front of the
// parser's text.
template <class T>
TsaResult<T> step(std::string_view what, asn1::Result<T> result) {
  if (!result) return std::unexpected(fail(std::string(what) + ": " + result.error().text));
  return std::move(*result);
}

// Maps the signer's digest algorithm; one that is not listed gives none, which check_signature
// refuses. The imprint has its own, stricter rule in check_imprint.
std::optional<crypto::DigestAlgorithm> digest_named(ByteView oid) {
  if (asn1::oid_is(oid, "1.3.14.3.2.26")) return crypto::DigestAlgorithm::Sha1;
  if (asn1::oid_is(oid, asn1::oids::kSha256)) return crypto::DigestAlgorithm::Sha256;
  if (asn1::oid_is(oid, "2.16.840.1.101.3.4.2.2")) return crypto::DigestAlgorithm::Sha384;
  if (asn1::oid_is(oid, "2.16.840.1.101.3.4.2.3")) return crypto::DigestAlgorithm::Sha512;
  return std::nullopt;
}

TsaResult<void> check_imprint(ByteView tst_info, ByteView digest) {
  auto info = step("TSTInfo", verify::timestamp::parse_tstinfo(tst_info));
  if (!info) return std::unexpected(info.error());
  if (info->hash_algorithm != asn1::oids::kSha256) {
    return std::unexpected(fail("imprint is not SHA-256"));
  }
  // The comparison covers length as well as content, so a shortened imprint does not match.
  if (!std::ranges::equal(info->hashed_message, digest)) {
    return std::unexpected(fail("imprint does not match the digest sent"));
  }
  return {};
}

TsaResult<void> check_timestamping_usage(const asn1::CertificateFields& cert) {
  const auto eku = asn1::find_extension(cert, kExtendedKeyUsage);
  // An extension that is present but not critical is refused in the same way as a missing one.
  if (!eku || !eku->critical) {
    return std::unexpected(fail("signer certificate lacks a critical extended key usage"));
  }
  auto list = step("extended key usage", asn1::read_one(eku->value));
  if (!list) return std::unexpected(list.error());
  Reader purposes(list->content);
  // The extension's value is a list of purpose OIDs, read in turn until the timestamping one is
  // found. An empty list falls through to the error below.
  while (!purposes.at_end()) {
    auto purpose = step("extended key usage", purposes.next(tag::kOid));
    if (!purpose) return std::unexpected(purpose.error());
    if (asn1::oid_is(purpose->content, kTimeStamping)) return {};
  }
  return std::unexpected(fail("signer certificate is not for timestamping"));
}

// The messageDigest attribute's value among the signed attributes.
std::optional<ByteView> message_digest(const std::vector<cms::Attribute>& signed_attrs) {
  for (const cms::Attribute& attribute : signed_attrs) {
    if (!asn1::oid_is(attribute.type, asn1::oids::kMessageDigest)) continue;
    // The attribute must have exactly one value, an octet string. A malformed attribute gives
    // none, just like a missing one, so the caller has one case to handle.
    if (attribute.values.size() != 1 || attribute.values[0].tag != tag::kOctetString) {
      return std::nullopt;
    }
    return attribute.values[0].content;
  }
  return std::nullopt;
}

TsaResult<cms::SignedData> read_token(ByteView token) {
  auto signed_data = cms::parse_signed_data(token);
  if (!signed_data) return std::unexpected(fail(signed_data.error()));
  // The parsed length is compared with the input's, so a valid token followed by extra bytes is
  // refused.
  if (signed_data->storage->size() != token.size()) {
    return std::unexpected(fail("bytes behind the token"));
  }
  if (!asn1::oid_is(signed_data->encap_content_type, asn1::oids::kTstInfo)) {
    return std::unexpected(fail("content is not a TSTInfo"));
  }
  // check_token and check_signature dereference the content, and check_signature takes the first
  // SignerInfo, so both must be known to exist here.
  if (!signed_data->encap_content) return std::unexpected(fail("eContent"));
  if (signed_data->signer_infos.empty()) return std::unexpected(fail("no SignerInfo"));
  return std::move(*signed_data);
}

TsaResult<void> check_signature(const cms::SignedData& token) {
  const cms::SignerInfo& signer = token.signer_infos.front();
  // Without signed attributes there would be no messageDigest to compare and nothing for the
  // signature check below to cover.
  if (!signer.signed_attrs_element) return std::unexpected(fail("malformed SignerInfo"));
  const auto algorithm = digest_named(signer.digest_algorithm.oid);
  if (!algorithm) return std::unexpected(fail("unsupported digest algorithm"));
  // verify_signature is given the digest algorithm but no signature parameters, which RSASSA-PSS
  // depends on, so such tokens are turned away first.
  if (asn1::oid_is(signer.signature_algorithm.oid, "1.2.840.113549.1.1.10")) {
    return std::unexpected(fail("RSASSA-PSS tokens are not supported"));
  }
  const auto digest_attr = message_digest(signer.signed_attrs);
  if (!digest_attr ||
      !std::ranges::equal(*digest_attr, crypto::digest(*algorithm, *token.encap_content))) {
    return std::unexpected(fail("messageDigest does not match the TSTInfo"));
  }
  const auto cert = cms::signer_certificate(token, signer);
  if (!cert) return std::unexpected(fail("the token does not carry its signer's certificate"));
  if (auto usage = check_timestamping_usage(cert->fields()); !usage) return usage;
  // The signature covers the signed attributes with their SET OF tag.
  const Bytes signed_bytes = asn1::tlv(tag::kSet, signer.signed_attrs_element->content);
  auto ok =
      crypto::verify_signature(cert->fields().spki, *algorithm, signed_bytes, signer.signature);
  // Two outcomes are kept apart: an error means the check could not be carried out, false means it
  // ran and the signature did not match.
  if (!ok) return std::unexpected(fail("signer key: " + ok.error()));
  if (!*ok) return std::unexpected(fail("signature does not verify"));
  return {};
}

}  // namespace

// The digest must be the SHA-256 value placed in the request, because check_imprint accepts no
// other algorithm. The imprint is compared before the costlier signature work.
TsaResult<void> check_token(ByteView token, ByteView digest) {
  auto signed_data = read_token(token);
  if (!signed_data) return std::unexpected(signed_data.error());
  if (auto imprint = check_imprint(*signed_data->encap_content, digest); !imprint) return imprint;
  return check_signature(*signed_data);
}

}  // namespace kalvex::tsp
