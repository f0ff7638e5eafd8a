#include "core/verify/cms/signed_data.hpp"

#include "platform/asn1/der.hpp"

namespace kalvex::verify::cms {
namespace {

namespace tag = asn1::tag;
using asn1::Reader;

Bytes copy(ByteView v) { return Bytes(v.begin(), v.end()); }

std::unexpected<std::string> fail(std::string_view step, const asn1::Error& e) {
  return std::unexpected(std::string(step) + ": " + e.text);
}

}  // namespace

std::expected<SignedData, std::string> parse_signed_data(ByteView content_info) {
  auto outer = asn1::read_prefix(content_info);
  if (!outer) return fail("ContentInfo parse", outer.error());
  if (outer->tag != tag::kSequence) return fail("ContentInfo parse", {"not a SEQUENCE"});
  Reader info(outer->content);
  auto type = info.next(tag::kOid);
  if (!type) return fail("ContentInfo parse", type.error());
  auto wrapper = info.next(tag::context(0));
  if (!wrapper) return fail("content to der", wrapper.error());
  auto body = asn1::read_one(wrapper->content);
  if (!body) return fail("SignedData parse", body.error());
  Reader fields(body->content);
  auto version = fields.next(tag::kInteger);
  auto digests = fields.next(tag::kSet);
  auto encap = fields.next(tag::kSequence);
  if (!version || !digests || !encap) return fail("SignedData parse", {"malformed fields"});
  SignedData out;
  if (auto certs = fields.next_if(tag::context(0))) {
    Reader list(certs->content);
    while (!list.at_end()) {
      auto cert = list.next();
      if (!cert) return fail("SignedData parse", cert.error());
      if (cert->tag == tag::kSequence) out.certificates.push_back(copy(cert->whole));
    }
  }
  fields.next_if(tag::context(1));
  auto infos = fields.next(tag::kSet);
  if (!infos) return fail("SignedData parse", infos.error());
  Reader list(infos->content);
  while (!list.at_end()) {
    auto signer_info = list.next(tag::kSequence);
    if (!signer_info) return fail("SignedData parse", signer_info.error());
    out.signer_infos.push_back(copy(signer_info->whole));
  }
  return out;
}

std::vector<Bytes> embedded_certs(const SignedData& signed_data) {
  return signed_data.certificates;
}

}  // namespace kalvex::verify::cms

namespace kalvex::verify::timestamp {

std::optional<TokenAndSignature> extract_token_at(ByteView cms_bytes, std::size_t index) {
  namespace tag = asn1::tag;
  auto signed_data = cms::parse_signed_data(cms_bytes);
  if (!signed_data || index >= signed_data->signer_infos.size()) return std::nullopt;
  auto signer_info = asn1::read_one(signed_data->signer_infos[index]);
  if (!signer_info) return std::nullopt;
  asn1::Reader fields(signer_info->content);
  std::optional<Bytes> signature, token;
  while (!fields.at_end()) {
    auto field = fields.next();
    if (!field) return std::nullopt;
    if (field->tag == tag::kOctetString)
      signature = Bytes(field->content.begin(), field->content.end());
    if (field->tag != tag::context(1)) continue;
    asn1::Reader attributes(field->content);
    while (!attributes.at_end() && !token) {
      auto attribute = attributes.next(tag::kSequence);
      if (!attribute) return std::nullopt;
      asn1::Reader pair(attribute->content);
      auto type = pair.next(tag::kOid);
      auto values = pair.next(tag::kSet);
      if (!type || !values) return std::nullopt;
      if (asn1::oid_text(type->content).value_or("") != "1.2.840.113549.1.9.16.2.14") continue;
      auto first = asn1::read_prefix(values->content);
      if (!first) return std::nullopt;
      token = Bytes(first->whole.begin(), first->whole.end());
    }
  }
  if (!token || token->empty() || !signature) return std::nullopt;
  return TokenAndSignature{std::move(*token), std::move(*signature)};
}

}  // namespace kalvex::verify::timestamp
