/*
 * Assembles the signed attributes of a CMS signature from the inside out: each value is encoded,
 * wrapped by attr, and the four results are joined in one set. The signing certificate enters
 * through its hash, issuer and serial number, which ties the signature to that certificate. A
 * failing step ends the build, and der_step puts the step's name into the error text.
 */
#include "core/pades/signed_attrs.hpp"

#include "core/pades/der_step.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/oids.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::pades {
namespace {

// AlgorithmIdentifier with an absent or given parameter.
asn1::Result<Bytes> algorithm(std::string_view oid, const Bytes* parameter) {
  auto id = asn1::oid(oid);
  if (!id) return id;
  if (!parameter) return asn1::sequence({*id});
  return asn1::sequence({*id, *parameter});
}

}  // namespace

// `value` must already be one complete DER element, as it is copied into the set unchanged.
Result<Bytes> signed_attrs::attr(std::string_view type_oid, ByteView value) {
  auto type = der_step("attr type", asn1::oid(type_oid));
  if (!type) return type;
  auto values = der_step("attr value set", asn1::set_of({Bytes(value.begin(), value.end())}));
  if (!values) return values;
  return asn1::sequence({*type, *values});
}

Result<Bytes> ess::build_signing_certificate_v2(ByteView signer_cert) {
  auto cert = der_step("leaf cert parse", asn1::parse_certificate(signer_cert));
  if (!cert) return std::unexpected(cert.error());
  const auto hash = crypto::sha256(signer_cert);
  const Bytes cert_hash = asn1::octet_string(hash);
  // directoryName is choice [4] of GeneralName. Name is itself a CHOICE, so the tag wraps the
  // whole issuer element instead of replacing its own tag.
  const Bytes directory_name = asn1::tlv(asn1::tag::context(4), cert->issuer);
  const Bytes general_names = asn1::sequence({directory_name});
  const Bytes serial = asn1::tlv(asn1::tag::kInteger, cert->serial_content);
  const Bytes issuer_serial = asn1::sequence({general_names, serial});
  const Bytes cert_id = asn1::sequence({cert_hash, issuer_serial});
  // This sequence is the list of certificate ids; the one around it in the return is the
  // SigningCertificateV2 itself.
  const Bytes certs = asn1::sequence({cert_id});
  return asn1::sequence({certs});
}

Result<Bytes> signed_attrs::build_attributes(ByteView message_digest, ByteView signer_cert) {
  auto data = der_step("content-type value", asn1::oid(asn1::oids::kData));
  if (!data) return data;
  auto content_type = attr(asn1::oids::kContentType, *data);
  if (!content_type) return content_type;

  auto digest_alg = der_step("cap digest algid", algorithm(asn1::oids::kSha256, nullptr));
  if (!digest_alg) return digest_alg;
  const Bytes null = asn1::null_value();
  // RSA carries an explicit NULL parameter, while SHA-256 above goes without one. The step after
  // this overwrites just the leading tag byte, because implicit tagging leaves length and content
  // as they are.
  auto sig_alg = der_step("cap sig algid", algorithm(asn1::oids::kSha256WithRsa, &null));
  if (!sig_alg) return sig_alg;
  (*sig_alg)[0] = asn1::tag::context(1);  // signatureAlgorithm [1] IMPLICIT
  auto protection =
      attr(asn1::oids::kCmsAlgorithmProtection, asn1::sequence({*digest_alg, *sig_alg}));
  if (!protection) return protection;

  auto digest = attr(asn1::oids::kMessageDigest, asn1::octet_string(message_digest));
  if (!digest) return digest;

  auto signing_cert_value = ess::build_signing_certificate_v2(signer_cert);
  if (!signing_cert_value) return signing_cert_value;
  auto signing_cert = attr(asn1::oids::kSigningCertificateV2, *signing_cert_value);
  if (!signing_cert) return signing_cert;

  // The order of the arguments does not set the order in the output, which follows the DER rule
  // for a SET OF.
  return der_step("signed attrs set",
                  asn1::set_of({std::move(*content_type), std::move(*protection),
                                std::move(*digest), std::move(*signing_cert)}));
}

}  // namespace kalvex::pades
