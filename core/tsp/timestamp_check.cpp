#include "core/tsp/timestamp_check.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/asn1/certificate.hpp"
#include "platform/asn1/der.hpp"
#include "platform/asn1/oids.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/crypto/public_key.hpp"

namespace kalvex::tsp {
namespace {

using asn1::Element;
using asn1::Reader;
namespace tag = asn1::tag;

constexpr std::string_view kTstInfo = "1.2.840.113549.1.9.16.1.4";
constexpr std::string_view kExtendedKeyUsage = "2.5.29.37";
constexpr std::string_view kSubjectKeyIdentifier = "2.5.29.14";
constexpr std::string_view kTimeStamping = "1.3.6.1.5.5.7.3.8";

TsaError fail(std::string text) { return TsaError::malformed("token check: " + text); }

template <class T>
TsaResult<T> step(std::string_view what, asn1::Result<T> result) {
  if (!result) return std::unexpected(fail(std::string(what) + ": " + result.error().text));
  return std::move(*result);
}

std::string oid_of(const Element& e) {
  return e.tag == tag::kOid ? asn1::oid_text(e.content).value_or("") : "";
}

std::optional<crypto::DigestAlgorithm> digest_named(std::string_view oid) {
  if (oid == "1.3.14.3.2.26") return crypto::DigestAlgorithm::Sha1;
  if (oid == asn1::oids::kSha256) return crypto::DigestAlgorithm::Sha256;
  if (oid == "2.16.840.1.101.3.4.2.2") return crypto::DigestAlgorithm::Sha384;
  if (oid == "2.16.840.1.101.3.4.2.3") return crypto::DigestAlgorithm::Sha512;
  return std::nullopt;
}

// The algorithm OID of an AlgorithmIdentifier.
asn1::Result<std::string> algorithm_oid(const Element& identifier) {
  Reader parts(identifier.content);
  auto oid = parts.next(tag::kOid);
  if (!oid) return std::unexpected(oid.error());
  return oid_of(*oid);
}

TsaResult<void> check_imprint(ByteView tst_info, ByteView digest) {
  auto info = step("TSTInfo", asn1::read_one(tst_info));
  if (!info) return std::unexpected(info.error());
  Reader fields(info->content);
  auto version = step("TSTInfo version", fields.next(tag::kInteger));
  auto policy = step("TSTInfo policy", fields.next(tag::kOid));
  auto imprint = step("TSTInfo imprint", fields.next(tag::kSequence));
  if (!version || !policy || !imprint) {
    return std::unexpected(!version ? version.error() : !policy ? policy.error() : imprint.error());
  }
  Reader parts(imprint->content);
  auto algorithm = step("imprint algorithm", parts.next(tag::kSequence));
  if (!algorithm) return std::unexpected(algorithm.error());
  auto hashed = step("imprint value", parts.next(tag::kOctetString));
  if (!hashed) return std::unexpected(hashed.error());
  if (algorithm_oid(*algorithm).value_or("") != asn1::oids::kSha256) {
    return std::unexpected(fail("imprint is not SHA-256"));
  }
  if (!std::ranges::equal(hashed->content, digest)) {
    return std::unexpected(fail("imprint does not match the digest sent"));
  }
  return {};
}

bool is_signer(const asn1::CertificateFields& cert, const Element& sid) {
  if (sid.tag == tag::context_primitive(0)) {
    const auto ski = asn1::find_extension(cert, kSubjectKeyIdentifier);
    if (!ski) return false;
    auto octets = asn1::read_one(ski->value);
    return octets && std::ranges::equal(octets->content, sid.content);
  }
  Reader parts(sid.content);
  auto issuer = parts.next(tag::kSequence);
  auto serial = parts.next(tag::kInteger);
  return issuer && serial && std::ranges::equal(issuer->whole, cert.issuer) &&
         std::ranges::equal(serial->content, cert.serial_content);
}

TsaResult<void> check_timestamping_usage(const asn1::CertificateFields& cert) {
  const auto eku = asn1::find_extension(cert, kExtendedKeyUsage);
  if (!eku || !eku->critical) {
    return std::unexpected(fail("signer certificate lacks a critical extended key usage"));
  }
  auto list = step("extended key usage", asn1::read_one(eku->value));
  if (!list) return std::unexpected(list.error());
  Reader purposes(list->content);
  while (!purposes.at_end()) {
    auto purpose = step("extended key usage", purposes.next(tag::kOid));
    if (!purpose) return std::unexpected(purpose.error());
    if (oid_of(*purpose) == kTimeStamping) return {};
  }
  return std::unexpected(fail("signer certificate is not for timestamping"));
}

// The messageDigest attribute's value among the signed attributes.
std::optional<ByteView> message_digest(const Element& signed_attrs) {
  Reader attributes(signed_attrs.content);
  while (!attributes.at_end()) {
    auto attribute = attributes.next(tag::kSequence);
    if (!attribute) return std::nullopt;
    Reader parts(attribute->content);
    auto type = parts.next(tag::kOid);
    auto values = parts.next(tag::kSet);
    if (!type || !values) return std::nullopt;
    if (oid_of(*type) != asn1::oids::kMessageDigest) continue;
    auto value = asn1::read_one(values->content);
    if (!value || value->tag != tag::kOctetString) return std::nullopt;
    return value->content;
  }
  return std::nullopt;
}

struct SignedToken {
  ByteView tst_info;
  std::vector<Element> certificates;
  Element signer_info;
};

TsaResult<SignedToken> read_token(ByteView token) {
  auto content_info = step("ContentInfo", asn1::read_one(token));
  if (!content_info) return std::unexpected(content_info.error());
  Reader info(content_info->content);
  auto type = step("ContentInfo type", info.next(tag::kOid));
  if (!type) return std::unexpected(type.error());
  if (oid_of(*type) != asn1::oids::kSignedData) return std::unexpected(fail("not a SignedData"));
  auto wrapper = step("ContentInfo content", info.next(tag::context(0)));
  if (!wrapper) return std::unexpected(wrapper.error());
  auto signed_data = step("SignedData", asn1::read_one(wrapper->content));
  if (!signed_data) return std::unexpected(signed_data.error());
  Reader fields(signed_data->content);
  auto version = step("SignedData version", fields.next(tag::kInteger));
  auto digests = step("SignedData digests", fields.next(tag::kSet));
  auto encap = step("encapContentInfo", fields.next(tag::kSequence));
  if (!version || !digests || !encap) return std::unexpected(fail("malformed SignedData"));
  Reader encap_parts(encap->content);
  auto econtent_type = step("eContentType", encap_parts.next(tag::kOid));
  if (!econtent_type || oid_of(*econtent_type) != kTstInfo) {
    return std::unexpected(fail("content is not a TSTInfo"));
  }
  auto explicit_content = step("eContent", encap_parts.next(tag::context(0)));
  if (!explicit_content) return std::unexpected(explicit_content.error());
  auto octets = step("eContent", asn1::read_one(explicit_content->content));
  if (!octets || octets->tag != tag::kOctetString) return std::unexpected(fail("eContent"));

  SignedToken out{octets->content, {}, {}};
  if (auto certs = fields.next_if(tag::context(0))) {
    Reader list(certs->content);
    while (!list.at_end()) {
      auto cert = step("certificates", list.next());
      if (!cert) return std::unexpected(cert.error());
      if (cert->tag == tag::kSequence) out.certificates.push_back(*cert);
    }
  }
  fields.next_if(tag::context(1));  // crls
  auto signer_infos = step("signerInfos", fields.next(tag::kSet));
  if (!signer_infos) return std::unexpected(signer_infos.error());
  auto first = step("SignerInfo", asn1::read_prefix(signer_infos->content));
  if (!first || first->tag != tag::kSequence) return std::unexpected(fail("no SignerInfo"));
  out.signer_info = *first;
  return out;
}

TsaResult<void> check_signature(const SignedToken& token) {
  Reader fields(token.signer_info.content);
  auto version = step("SignerInfo version", fields.next(tag::kInteger));
  auto sid = step("SignerInfo sid", fields.next());
  auto digest_algorithm = step("SignerInfo digest", fields.next(tag::kSequence));
  auto signed_attrs = step("signedAttrs", fields.next(tag::context(0)));
  auto signature_algorithm = step("SignerInfo signature algorithm", fields.next(tag::kSequence));
  auto signature = step("SignerInfo signature", fields.next(tag::kOctetString));
  if (!version || !sid || !digest_algorithm || !signed_attrs || !signature_algorithm ||
      !signature) {
    return std::unexpected(fail("malformed SignerInfo"));
  }
  const auto algorithm = digest_named(algorithm_oid(*digest_algorithm).value_or(""));
  if (!algorithm) return std::unexpected(fail("unsupported digest algorithm"));
  if (algorithm_oid(*signature_algorithm).value_or("") == "1.2.840.113549.1.1.10") {
    return std::unexpected(fail("RSASSA-PSS tokens are not supported"));
  }
  const auto digest_attr = message_digest(*signed_attrs);
  if (!digest_attr ||
      !std::ranges::equal(*digest_attr, crypto::digest(*algorithm, token.tst_info))) {
    return std::unexpected(fail("messageDigest does not match the TSTInfo"));
  }
  for (const Element& element : token.certificates) {
    auto cert = asn1::parse_certificate(element.whole);
    if (!cert || !is_signer(*cert, *sid)) continue;
    if (auto usage = check_timestamping_usage(*cert); !usage) return usage;
    // The signature covers the signed attributes with their SET OF tag.
    const Bytes signed_bytes = asn1::tlv(tag::kSet, signed_attrs->content);
    auto ok = crypto::verify_signature(cert->spki, *algorithm, signed_bytes, signature->content);
    if (!ok) return std::unexpected(fail("signer key: " + ok.error()));
    if (!*ok) return std::unexpected(fail("signature does not verify"));
    return {};
  }
  return std::unexpected(fail("the token does not carry its signer's certificate"));
}

}  // namespace

TsaResult<void> check_token(ByteView token, ByteView digest) {
  auto signed_token = read_token(token);
  if (!signed_token) return std::unexpected(signed_token.error());
  if (auto imprint = check_imprint(signed_token->tst_info, digest); !imprint) return imprint;
  return check_signature(*signed_token);
}

}  // namespace kalvex::tsp
