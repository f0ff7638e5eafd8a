/*
 * Assembles the detached CMS container from signed attributes and a signature made beforehand.
 * build_content_info_der first checks the signature against the signer's certificate, then builds
 * the SignerInfo, the certificate set and the digest algorithms, and wraps them as SignedData in a
 * ContentInfo. A failure at any step returns its error and no partial container.
 */
#include "core/pades/cms_builder.hpp"

#include "core/pades/der_step.hpp"
#include "core/pades/signer_key.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/oids.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::pades::cms_builder {
namespace {

// Dereferences the result unchecked, so pass only constants known to encode.
Bytes oid(std::string_view dotted) { return *asn1::oid(dotted); }

Result<Bytes> signer_info(const asn1::CertificateFields& leaf, ByteView signed_attrs_der,
                          ByteView signature) {
  auto attrs = der_step("signed-attrs re-parse", asn1::read_one(signed_attrs_der));
  if (!attrs) return std::unexpected(attrs.error());
  // The members are read just to reject malformed attributes; the original content bytes are what
  // gets embedded.
  if (auto members = der_step("signed-attrs re-parse", asn1::read_set_of(*attrs)); !members) {
    return std::unexpected(members.error());
  }
  // Identifies the signer by issuer name and serial number, the form that goes with version 1
  // below. Both are taken as encoded in the certificate, so they match it byte for byte.
  const Bytes sid =
      asn1::sequence({leaf.issuer, asn1::tlv(asn1::tag::kInteger, leaf.serial_content)});
  return asn1::sequence({
      asn1::small_integer(1),
      sid,
      asn1::sequence({oid(asn1::oids::kSha256)}),
      asn1::tlv(asn1::tag::context(0), attrs->content),  // signedAttrs [0] IMPLICIT
      asn1::sequence({oid(asn1::oids::kSha256WithRsa), asn1::null_value()}),
      asn1::octet_string(signature),
  });
}

Result<Bytes> certificate_set(ByteView signer_cert, const std::vector<Bytes>& chain) {
  std::vector<Bytes> certs{Bytes(signer_cert.begin(), signer_cert.end())};
  for (const Bytes& cert : chain) {
    // Parsing serves as a check only: one bad chain certificate fails the whole build, and good
    // ones are added unchanged.
    if (auto parsed = der_step("chain cert parse", asn1::parse_certificate(cert)); !parsed) {
      return std::unexpected(parsed.error());
    }
    certs.push_back(cert);
  }
  auto set = der_step(chain.empty() ? "cert set (leaf)" : "cert set (chain)",
                      asn1::set_of(std::move(certs)));
  if (!set) return set;
  (*set)[0] = asn1::tag::context(0);  // certificates [0] IMPLICIT
  return set;
}

}  // namespace

Result<Bytes> build_content_info_der(ByteView signed_attrs_der, ByteView signature,
                                     ByteView signer_cert, const std::vector<Bytes>& chain) {
  auto leaf = der_step("leaf parse", asn1::parse_certificate(signer_cert));
  if (!leaf) return std::unexpected(leaf.error());
  // The signature covers the attributes in their SET encoding, so the hash is taken over that form
  // and not over the [0] form stored in the SignerInfo.
  const auto signed_hash = crypto::sha256(signed_attrs_der);
  if (auto checked = check_raw_signature(signer_cert, signed_hash, signature); !checked) {
    return std::unexpected(checked.error());
  }
  auto info = signer_info(*leaf, signed_attrs_der, signature);
  if (!info) return info;
  auto certs = certificate_set(signer_cert, chain);
  if (!certs) return certs;
  auto digest_algorithms =
      der_step("digalgs", asn1::set_of({asn1::sequence({oid(asn1::oids::kSha256)})}));
  if (!digest_algorithms) return digest_algorithms;
  auto signer_infos = der_step("signer infos", asn1::set_of({std::move(*info)}));
  if (!signer_infos) return signer_infos;

  // The field order is fixed by the SignedData syntax, and embed_signature_timestamp relies on
  // signerInfos being last.
  const Bytes signed_data = asn1::sequence({
      asn1::small_integer(1),
      *digest_algorithms,
      asn1::sequence({oid(asn1::oids::kData)}),  // detached: no eContent
      *certs,
      *signer_infos,
  });
  return asn1::sequence(
      {oid(asn1::oids::kSignedData), asn1::tlv(asn1::tag::context(0), signed_data)});
}

}  // namespace kalvex::pades::cms_builder
