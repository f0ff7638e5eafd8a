/*
 * Adds a timestamp token to a finished CMS container. The code unwraps ContentInfo, SignedData and
 * the set of SignerInfos, changes the first SignerInfo, and then rebuilds each enclosing level
 * from the inside out, since their DER lengths grow. Untouched elements are copied as whole
 * encodings. The signature stays valid because it covers the signed attributes, not the unsigned
 * ones.
 */
#include "core/pades/bt.hpp"

#include <vector>

#include "core/pades/der_step.hpp"
#include "core/pades/signed_attrs.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::pades::bt {
namespace {

constexpr std::string_view kSignatureTimeStampToken = "1.2.840.113549.1.9.16.2.14";

// The elements of a constructed value, in order.
asn1::Result<std::vector<asn1::Element>> elements(ByteView content) {
  std::vector<asn1::Element> out;
  asn1::Reader reader(content);
  while (!reader.at_end()) {
    auto element = reader.next();
    if (!element) return std::unexpected(element.error());
    out.push_back(*element);
  }
  return out;
}

// The SignerInfo with the timestamp attribute among its unsigned attributes.
Result<Bytes> timestamped_signer_info(const asn1::Element& signer_info, const Bytes& attribute) {
  auto fields = der_step("SignedData parse", elements(signer_info.content));
  if (!fields) return std::unexpected(fields.error());
  std::vector<Bytes> unsigned_attrs{attribute};
  // The unsigned attributes are optional and come last in a SignerInfo, so looking at the last
  // field is enough. Existing ones are copied next to the new one and the old field is removed, or
  // the SignerInfo would end up with two [1] fields.
  if (!fields->empty() && fields->back().tag == asn1::tag::context(1)) {
    auto existing = der_step("SignedData parse", elements(fields->back().content));
    if (!existing) return std::unexpected(existing.error());
    for (const auto& e : *existing) unsigned_attrs.emplace_back(e.whole.begin(), e.whole.end());
    fields->pop_back();
  }
  auto set = der_step("unsigned attrs set", asn1::set_of(std::move(unsigned_attrs)));
  if (!set) return set;
  (*set)[0] = asn1::tag::context(1);  // unsignedAttrs [1] IMPLICIT
  // These are views into the input and into `set`, so both must stay alive until sequence() has
  // built the result.
  std::vector<ByteView> parts;
  for (const auto& f : *fields) parts.push_back(f.whole);
  parts.push_back(*set);
  return asn1::sequence(parts);
}

}  // namespace

Result<Bytes> embed_signature_timestamp(ByteView container, ByteView token) {
  auto content_info = der_step("ContentInfo parse", asn1::read_one(container));
  if (!content_info) return std::unexpected(content_info.error());
  asn1::Reader info(content_info->content);
  auto type = der_step("ContentInfo parse", info.next(asn1::tag::kOid));
  if (!type) return std::unexpected(type.error());
  // An OID that cannot be turned into text becomes "" and is refused like any other foreign type.
  if (asn1::oid_text(type->content).value_or("") != asn1::oids::kSignedData) {
    return std::unexpected(PadesError::cms("not a SignedData ContentInfo"));
  }
  auto wrapper = der_step("content to der", info.next(asn1::tag::context(0)));
  if (!wrapper) return std::unexpected(wrapper.error());
  auto signed_data = der_step("SignedData parse", asn1::read_one(wrapper->content));
  if (!signed_data) return std::unexpected(signed_data.error());
  auto fields = der_step("SignedData parse", elements(signed_data->content));
  if (!fields) return std::unexpected(fields.error());

  // The token is parsed before use, so that one well-formed element becomes the attribute's value;
  // its whole encoding, tag and length included, is embedded.
  auto token_value = der_step("timestamp token parse", asn1::read_one(token));
  if (!token_value) return std::unexpected(token_value.error());
  auto attribute = signed_attrs::attr(kSignatureTimeStampToken, token_value->whole);
  if (!attribute) return std::unexpected(attribute.error());

  // signerInfos is the last field of SignedData and a SET. The optional certificates and CRLs
  // before it carry context tags, so a container ending in one of those is refused here.
  if (fields->empty() || fields->back().tag != asn1::tag::kSet) {
    return std::unexpected(PadesError::cms("no SignerInfo to timestamp"));
  }
  auto signer_infos = der_step("SignedData parse", asn1::read_set_of(fields->back()));
  if (!signer_infos) return std::unexpected(signer_infos.error());
  if (signer_infos->empty()) return std::unexpected(PadesError::cms("no SignerInfo to timestamp"));

  std::vector<Bytes> infos;
  auto first = timestamped_signer_info(signer_infos->front(), *attribute);
  if (!first) return first;
  infos.push_back(std::move(*first));
  // Further SignerInfos keep their exact bytes.
  for (std::size_t i = 1; i < signer_infos->size(); ++i) {
    const ByteView whole = (*signer_infos)[i].whole;
    infos.emplace_back(whole.begin(), whole.end());
  }
  auto infos_set = der_step("signer infos set", asn1::set_of(std::move(infos)));
  if (!infos_set) return infos_set;

  // Drops the old signerInfos so that the rebuilt set takes its place at the end; the fields
  // before it keep their order.
  fields->pop_back();
  std::vector<ByteView> parts;
  for (const auto& f : *fields) parts.push_back(f.whole);
  parts.push_back(*infos_set);
  const Bytes new_signed_data = asn1::sequence(parts);
  return asn1::sequence({type->whole, asn1::tlv(asn1::tag::context(0), new_signed_data)});
}

}  // namespace kalvex::pades::bt
