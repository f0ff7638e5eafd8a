/*
 * Reads an OCSP response from DER, either wrapped in an OCSPResponse or bare. read_ocsp_entry
 * tries the two forms, read_basic_ocsp_response splits the signed part from the algorithm,
 * signature and certificates, and read_response_data descends through the single answers to their
 * CertIDs and statuses. Readers consume elements in order, so the calls must follow the order of
 * the ASN.1 fields. One malformed answer makes the whole response unreadable. No signature is
 * checked here; ocsp_authenticated does that with the fields kept.
 */
#include "core/verify/revocation/ocsp_response.hpp"

#include "platform/asn1/time.hpp"

namespace kalvex::verify::revocation {
namespace {

namespace tag = asn1::tag;
using asn1::Element;
using asn1::Reader;

constexpr std::uint8_t kEnumerated = 0x0A;

// Lets a failed read and a time that does not convert end the same way, so callers need only one
// test.
std::optional<std::int64_t> time_of(const asn1::Result<Element>& element) {
  if (!element) return std::nullopt;
  return asn1::unix_seconds(*element);
}

std::optional<CertId> read_cert_id(const Element& sequence) {
  Reader fields(sequence.content);
  auto algorithm = fields.next(tag::kSequence);
  auto name_hash = fields.next(tag::kOctetString);
  auto key_hash = fields.next(tag::kOctetString);
  auto serial = fields.next(tag::kInteger);
  if (!algorithm || !name_hash || !key_hash || !serial || !fields.at_end()) return std::nullopt;
  // Only the OID is taken; algorithm parameters behind it, such as a NULL, are not looked at.
  auto oid = Reader(algorithm->content).next(tag::kOid);
  if (!oid) return std::nullopt;
  return CertId{oid->content, name_hash->content, key_hash->content, serial->content};
}

// CertStatus: good [0] NULL, revoked [1] RevokedInfo, unknown [2] NULL.
bool read_cert_status(const Element& status, SingleResponse& out) {
  // Good and unknown must be primitive and empty: the octets 80 00 read as good and 82 00 as
  // unknown, while 80 01 00 fits no branch and fails.
  if (status.tag == tag::context_primitive(0) && status.content.empty()) {
    out.status = CertStatusKind::Good;
    return true;
  }
  if (status.tag == tag::context_primitive(2) && status.content.empty()) {
    out.status = CertStatusKind::Unknown;
    return true;
  }
  if (status.tag != tag::context(1)) return false;
  // Only the time is taken; a revocationReason behind it stays unread.
  const auto time = time_of(Reader(status.content).next(tag::kGeneralizedTime));
  if (!time) return false;
  out.status = CertStatusKind::Revoked;
  out.revocation_time = *time;
  return true;
}

std::optional<SingleResponse> read_single_response(const Element& sequence) {
  Reader fields(sequence.content);
  auto cert_id_element = fields.next(tag::kSequence);
  if (!cert_id_element) return std::nullopt;
  auto cert_id = read_cert_id(*cert_id_element);
  auto status = fields.next();
  if (!cert_id || !status) return std::nullopt;
  // The status and time are starting values: read_cert_status sets the status or fails, and the
  // time stays 0 unless the answer is a revocation.
  SingleResponse out{*cert_id, CertStatusKind::Unknown, 0, {}};
  if (!read_cert_status(*status, out)) return std::nullopt;
  const auto this_update = time_of(fields.next(tag::kGeneralizedTime));
  if (!this_update) return std::nullopt;
  out.window.this_update = *this_update;
  if (auto wrapper = fields.next_if(tag::context(0))) {
    // An absent nextUpdate leaves the window's field unset, while one that is present but
    // unreadable fails the answer, so that it cannot pass for absent.
    const auto next_update = time_of(asn1::read_one(wrapper->content));
    if (!next_update) return std::nullopt;
    out.window.next_update = *next_update;
  }
  fields.next_if(tag::context(1));  // singleExtensions
  if (!fields.at_end()) return std::nullopt;
  return out;
}

// ResponseData: version, responderID, producedAt, responses, extensions.
bool read_response_data(const Element& tbs, BasicOcspResponse& out) {
  Reader fields(tbs.content);
  fields.next_if(tag::context(0));  // version
  auto responder = fields.next();
  // responderID is a choice of byName [1] or byKey [2]. Its form is checked, but it is not stored.
  if (!responder || (responder->tag != tag::context(1) && responder->tag != tag::context(2))) {
    return false;
  }
  const auto produced_at = time_of(fields.next(tag::kGeneralizedTime));
  auto responses = fields.next(tag::kSequence);
  if (!produced_at || !responses) return false;
  out.produced_at = *produced_at;
  Reader list(responses->content);
  while (!list.at_end()) {
    auto single = list.next(tag::kSequence);
    if (!single) return false;
    auto response = read_single_response(*single);
    if (!response) return false;
    out.responses.push_back(*response);
  }
  fields.next_if(tag::context(1));  // responseExtensions
  return fields.at_end();
}

bool read_certs(const Element& wrapper, BasicOcspResponse& out) {
  auto list = asn1::read_one(wrapper.content);
  if (!list || list->tag != tag::kSequence) return false;
  Reader certs(list->content);
  while (!certs.at_end()) {
    auto cert = certs.next(tag::kSequence);
    if (!cert) return false;
    // Kept as a whole element, because delegate_signed later parses it as a certificate.
    out.certs.push_back(cert->whole);
  }
  return true;
}

// The response octets of an OCSPResponse's responseBytes; empty when `der` is
// no OCSPResponse carrying them.
ByteView response_octets(ByteView der) {
  auto outer = asn1::read_one(der);
  if (!outer || outer->tag != tag::kSequence) return {};
  Reader fields(outer->content);
  // A bare BasicOCSPResponse starts with a SEQUENCE, not an ENUMERATED, and leaves here. The
  // status value itself is not examined; a response without responseBytes stops at the next read.
  if (!fields.next_if(kEnumerated)) return {};  // responseStatus
  auto wrapper = fields.next(tag::context(0));
  if (!wrapper || !fields.at_end()) return {};
  auto bytes = asn1::read_one(wrapper->content);
  if (!bytes || bytes->tag != tag::kSequence) return {};
  Reader parts(bytes->content);
  auto type = parts.next(tag::kOid);
  auto octets = parts.next(tag::kOctetString);
  if (!type || !octets || !parts.at_end()) return {};
  return octets->content;
}

}  // namespace

std::optional<BasicOcspResponse> read_basic_ocsp_response(ByteView der) {
  auto outer = asn1::read_one(der);
  if (!outer || outer->tag != tag::kSequence) return std::nullopt;
  Reader fields(outer->content);
  auto tbs = fields.next(tag::kSequence);
  auto algorithm = fields.next(tag::kSequence);
  auto signature = fields.next(tag::kBitString);
  if (!tbs || !algorithm || !signature) return std::nullopt;
  BasicOcspResponse out;
  // The signature covers the tag and length as well, so the whole element is kept and not just its
  // content.
  out.tbs = tbs->whole;
  out.signature_algorithm = algorithm->whole;
  out.signature = *signature;
  if (!read_response_data(*tbs, out)) return std::nullopt;
  if (auto certs = fields.next_if(tag::context(0))) {
    if (!read_certs(*certs, out)) return std::nullopt;
  }
  if (!fields.at_end()) return std::nullopt;
  return out;
}

std::optional<BasicOcspResponse> read_ocsp_entry(ByteView entry) {
  // The wrapped form is tried first. When response_octets finds no wrapper, its empty view does
  // not parse, and the entry is read again as a bare response. A wrapper around unreadable octets
  // fails that second attempt too, as its first element is an ENUMERATED where a SEQUENCE is
  // required.
  if (auto basic = read_basic_ocsp_response(response_octets(entry))) return basic;
  return read_basic_ocsp_response(entry);
}

}  // namespace kalvex::verify::revocation
