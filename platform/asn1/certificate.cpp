/*
 * Splits a certificate into views of its parts without copying them. parse_certificate checks the
 * outer SEQUENCE of three elements, hands the first to read_tbs, then adds the outer algorithm and
 * signature to what that returns. Fields are read by position, so the order of the next calls is
 * the order of the encoding and cannot be changed. subject_public_key and find_extension work on
 * the spki and extensions views that parsing yields, and the certificate's bytes must outlive all
 * of these views.
 */
#include "platform/asn1/certificate.hpp"

namespace kalvex::asn1 {
namespace {

Result<CertificateFields> read_tbs(const Element& tbs) {
  Reader fields(tbs.content);
  fields.next_if(tag::context(0));  // version, absent for v1
  auto serial = fields.next(tag::kInteger);
  if (!serial) return std::unexpected(serial.error());
  if (serial->content.empty()) return std::unexpected(Error::structure("empty serial number"));
  auto signature = fields.next(tag::kSequence);
  if (!signature) return std::unexpected(signature.error());
  auto issuer = fields.next(tag::kSequence);
  if (!issuer) return std::unexpected(issuer.error());
  auto validity = fields.next(tag::kSequence);
  if (!validity) return std::unexpected(validity.error());
  auto subject = fields.next(tag::kSequence);
  if (!subject) return std::unexpected(subject.error());
  auto spki = fields.next(tag::kSequence);
  if (!spki) return std::unexpected(spki.error());
  // Values go in by declaration order, so the first gap is extensions, filled below when present;
  // the last two are left for parse_certificate.
  CertificateFields out{tbs.whole,
                        serial->content,
                        issuer->whole,
                        subject->whole,
                        spki->whole,
                        {},
                        validity->content,
                        {},
                        {}};
  fields.next_if(tag::context_primitive(1));  // issuerUniqueID
  fields.next_if(tag::context_primitive(2));  // subjectUniqueID
  // [3] is an explicit wrapper: tag A3 holds one complete SEQUENCE, whose content is kept so that
  // find_extension can walk its members. Without the wrapper, extensions stays an empty view.
  if (auto wrapper = fields.next_if(tag::context(3))) {
    auto list = read_one(wrapper->content);
    if (!list || list->tag != tag::kSequence)
      return std::unexpected(Error::structure("malformed extensions"));
    out.extensions = list->content;
  }
  return out;
}

}  // namespace

Result<CertificateFields> parse_certificate(ByteView der) {
  auto cert = read_one(der);
  if (!cert) return std::unexpected(cert.error());
  if (cert->tag != tag::kSequence)
    return std::unexpected(Error::structure("certificate is not a SEQUENCE"));
  Reader parts(cert->content);
  auto tbs = parts.next(tag::kSequence);
  if (!tbs) return std::unexpected(tbs.error());
  auto algorithm = parts.next(tag::kSequence);
  if (!algorithm) return std::unexpected(algorithm.error());
  auto signature = parts.next(tag::kBitString);
  if (!signature) return std::unexpected(signature.error());
  if (!parts.at_end()) return std::unexpected(Error::structure("trailing fields in certificate"));
  auto fields = read_tbs(*tbs);
  if (!fields) return fields;
  fields->signature_algorithm = algorithm->whole;
  fields->signature = *signature;
  return fields;
}

Result<Element> subject_public_key(ByteView spki) {
  auto info = read_one(spki);
  if (!info) return info;
  if (info->tag != tag::kSequence)
    return std::unexpected(Error::structure("SPKI is not a SEQUENCE"));
  Reader parts(info->content);
  auto algorithm = parts.next(tag::kSequence);
  if (!algorithm) return std::unexpected(algorithm.error());
  auto key = parts.next(tag::kBitString);
  // The check for trailing fields waits for a key that was read, so a missing or wrongly tagged
  // key keeps its own error.
  if (key && !parts.at_end()) return std::unexpected(Error::structure("trailing fields in SPKI"));
  return key;
}

std::optional<Extension> find_extension(const CertificateFields& cert, std::string_view oid) {
  Reader list(cert.extensions);
  while (!list.at_end()) {
    auto extension = list.next(tag::kSequence);
    if (!extension) return std::nullopt;
    Reader parts(extension->content);
    auto type = parts.next(tag::kOid);
    if (!type) return std::nullopt;
    // DER leaves critical out when it is FALSE, so its absence is normal and reads as not
    // critical.
    const auto critical = parts.next_if(tag::kBoolean);
    // The value is read before the type is compared, so entries that are passed over must have the
    // expected shape too.
    auto value = parts.next(tag::kOctetString);
    if (!value) return std::nullopt;
    if (oid_text(type->content).value_or("") != oid) continue;
    const bool is_critical = critical && critical->content.size() == 1 && critical->content[0] != 0;
    return Extension{is_critical, value->content};
  }
  return std::nullopt;
}

}  // namespace kalvex::asn1
