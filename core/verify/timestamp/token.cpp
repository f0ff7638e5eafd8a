/*
 * Finds the signature timestamp of a chosen signer and returns it with that signer's signature
 * value, so that the two can be checked against each other.
 */
#include "core/verify/timestamp/token.hpp"

#include <algorithm>
#include <string_view>

#include "core/verify/cms/signed_data.hpp"
#include "platform/asn1/oid_match.hpp"

namespace kalvex::verify::timestamp {
namespace {

constexpr std::string_view kSignatureTimeStampToken = "1.2.840.113549.1.9.16.2.14";

}  // namespace

std::optional<SignatureTimestampToken> extract_token_at(ByteView cms_der, std::size_t index) {
  const auto signed_data = cms::parse_signed_data(cms_der);
  if (!signed_data || index >= signed_data->signer_infos.size()) return std::nullopt;
  const cms::SignerInfo& info = signed_data->signer_infos[index];
  if (!info.unsigned_attrs) return std::nullopt;
  const auto attribute = std::ranges::find_if(*info.unsigned_attrs, [](const cms::Attribute& a) {
    return asn1::oid_is(a.type, kSignatureTimeStampToken);
  });
  if (attribute == info.unsigned_attrs->end() || attribute->values.empty()) return std::nullopt;
  // The whole element is taken, tag and length included, since the token is later parsed as a DER
  // value of its own.
  const ByteView token = attribute->values.front().whole;
  // Both are copied so that they outlive signed_data, which is local.
  return SignatureTimestampToken{Bytes(token.begin(), token.end()),
                                 Bytes(info.signature.begin(), info.signature.end())};
}

}  // namespace kalvex::verify::timestamp
