/*
 * Reads a DER CertificateList into byte views and decoded times. The entry function splits the
 * three top-level elements and hands the first to read_tbs, which walks its fields in their fixed
 * order and passes the revoked list down to read_entry. Readers advance as they go, so the order
 * of the calls has to follow the grammar, and a required field that does not read makes the whole
 * list nullopt. The result points into the input bytes, which must outlive it.
 */
#include "core/verify/revocation/certificate_list.hpp"

#include "platform/asn1/time.hpp"

namespace kalvex::verify::revocation {
namespace {

namespace tag = asn1::tag;
using asn1::Element;
using asn1::Reader;

// The UTCTime or GeneralizedTime at the reader's position, when one stands there.
std::optional<Element> next_time(Reader& fields) {
  if (auto time = fields.next_if(tag::kUtcTime)) return time;
  return fields.next_if(tag::kGeneralizedTime);
}

std::optional<std::int64_t> seconds(const std::optional<Element>& time) {
  return time ? asn1::unix_seconds(*time) : std::nullopt;
}

std::optional<RevokedEntry> read_entry(const Element& sequence) {
  Reader fields(sequence.content);
  auto serial = fields.next(tag::kInteger);
  if (!serial) return std::nullopt;
  const auto date = seconds(next_time(fields));
  if (!date) return std::nullopt;
  RevokedEntry entry{serial->content, *date, {}};
  if (auto extensions = fields.next_if(tag::kSequence)) entry.extensions = extensions->content;
  // Leftover elements make the entry unreadable and with it the whole list, so no entry is dropped
  // silently.
  if (!fields.at_end()) return std::nullopt;
  return entry;
}

bool read_revoked(const Element& list, CertificateList& out) {
  Reader entries(list.content);
  while (!entries.at_end()) {
    auto sequence = entries.next(tag::kSequence);
    if (!sequence) return false;
    auto entry = read_entry(*sequence);
    if (!entry) return false;
    out.revoked.push_back(*entry);
  }
  return true;
}

bool read_tbs(const Element& tbs, CertificateList& out) {
  Reader fields(tbs.content);
  fields.next_if(tag::kInteger);  // version, v2 when present
  auto signature = fields.next(tag::kSequence);
  auto issuer = fields.next(tag::kSequence);
  if (!signature || !issuer) return false;
  // Kept with tag and length, as usable_crl compares it octet for octet with the leaf's issuer.
  out.issuer = issuer->whole;
  const auto this_update = seconds(next_time(fields));
  if (!this_update) return false;
  out.window.this_update = *this_update;
  if (const auto next_update = next_time(fields)) {
    // nextUpdate may be absent, but one that is present and does not convert fails the read;
    // otherwise it would pass for absent.
    out.window.next_update = asn1::unix_seconds(*next_update);
    if (!out.window.next_update) return false;
  }
  if (auto revoked = fields.next_if(tag::kSequence)) {
    if (!read_revoked(*revoked, out)) return false;
  }
  if (auto wrapper = fields.next_if(tag::context(0))) {
    auto extensions = asn1::read_one(wrapper->content);
    if (!extensions || extensions->tag != tag::kSequence) return false;
    out.extensions = extensions->content;
  }
  // False when a field is unknown or out of order, since a next_if that does not find its tag
  // leaves the element in place.
  return fields.at_end();
}

}  // namespace

std::optional<CertificateList> read_certificate_list(ByteView der) {
  auto outer = asn1::read_one(der);
  if (!outer || outer->tag != tag::kSequence) return std::nullopt;
  Reader parts(outer->content);
  auto tbs = parts.next(tag::kSequence);
  auto algorithm = parts.next(tag::kSequence);
  auto signature = parts.next(tag::kBitString);
  if (!tbs || !algorithm || !signature || !parts.at_end()) return std::nullopt;
  CertificateList out;
  out.tbs = tbs->whole;
  out.signature_algorithm = algorithm->whole;
  out.signature = *signature;
  if (!read_tbs(*tbs, out)) return std::nullopt;
  return out;
}

}  // namespace kalvex::verify::revocation
