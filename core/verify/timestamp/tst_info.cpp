/*
 * Reads the TSTInfo inside a timestamp token. Its octets are taken from the CMS content once the
 * declared type matches, then decoded field by field. The reader moves forward with each call, so
 * the reads must stay in the order of the encoded fields. Parsing reports ASN.1 errors, which the
 * token-level function reduces to none.
 */
#include "core/verify/timestamp/tst_info.hpp"

#include "base/utf8.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::timestamp {
namespace {

namespace tag = asn1::tag;
using asn1::Reader;

// Takes the next field, which must be an OID, and moves the caller's reader past it.
asn1::Result<std::string> read_oid(Reader& fields) {
  auto oid = fields.next(tag::kOid);
  if (!oid) return std::unexpected(oid.error());
  return asn1::oid_text(oid->content);
}

// MessageImprint: the hash algorithm's OID and the hashed message.
asn1::Result<void> read_imprint(Reader& fields, TstInfo& out) {
  auto imprint = fields.next(tag::kSequence);
  if (!imprint) return std::unexpected(imprint.error());
  Reader parts(imprint->content);
  auto algorithm = parts.next(tag::kSequence);
  if (!algorithm) return std::unexpected(algorithm.error());
  // Only the OID is read from the AlgorithmIdentifier, so absent and NULL parameters are treated
  // alike.
  Reader algorithm_parts(algorithm->content);
  auto oid = read_oid(algorithm_parts);
  if (!oid) return std::unexpected(oid.error());
  auto hashed = parts.next(tag::kOctetString);
  if (!hashed) return std::unexpected(hashed.error());
  if (!parts.at_end())
    return std::unexpected(asn1::Error::structure("trailing fields in MessageImprint"));
  // Stored only after the whole imprint has been read, so a failure leaves `out` as it was.
  out.hash_algorithm = std::move(*oid);
  out.hashed_message.assign(hashed->content.begin(), hashed->content.end());
  return {};
}

}  // namespace

asn1::Result<TstInfo> parse_tstinfo(ByteView der) {
  auto info = asn1::read_one(der);
  if (!info) return std::unexpected(info.error());
  if (info->tag != tag::kSequence)
    return std::unexpected(asn1::Error::structure("TSTInfo is not a SEQUENCE"));
  Reader fields(info->content);
  TstInfo out;
  // The version, like the serial number below, is read only to step over it, but it must be an
  // INTEGER.
  if (auto version = fields.next(tag::kInteger); !version) return std::unexpected(version.error());
  auto policy = read_oid(fields);
  if (!policy) return std::unexpected(policy.error());
  out.policy = std::move(*policy);
  if (auto imprint = read_imprint(fields, out); !imprint) return std::unexpected(imprint.error());
  if (auto serial = fields.next(tag::kInteger); !serial) return std::unexpected(serial.error());
  auto gen_time = fields.next(tag::kGeneralizedTime);
  if (!gen_time) return std::unexpected(gen_time.error());
  out.gen_time = utf8::lossy(as_text(gen_time->content));
  // What follows genTime, such as accuracy or a nonce, is not interpreted, yet an element that
  // does not read fails the whole TSTInfo.
  while (!fields.at_end()) {
    if (auto optional = fields.next(); !optional) return std::unexpected(optional.error());
  }
  return out;
}

std::optional<Bytes> tst_info_octets(ByteView token) {
  const auto signed_data = cms::parse_signed_data(token);
  // Content of another declared type is turned away here, before anything tries to decode it as a
  // TSTInfo.
  if (!signed_data || !signed_data->encap_content ||
      !asn1::oid_is(signed_data->encap_content_type, asn1::oids::kTstInfo)) {
    return std::nullopt;
  }
  return Bytes(signed_data->encap_content->begin(), signed_data->encap_content->end());
}

std::optional<TstInfo> tst_info_policy_and_gentime(ByteView token) {
  const auto octets = tst_info_octets(token);
  if (!octets) return std::nullopt;
  auto info = parse_tstinfo(*octets);
  if (!info) return std::nullopt;
  return std::move(*info);
}

}  // namespace kalvex::verify::timestamp
