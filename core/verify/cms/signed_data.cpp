/*
 * Parses a CMS ContentInfo holding SignedData into a structure of views over one shared copy of
 * the bytes. parse_signed_data first tries the input as it stands and, if that fails, converts it
 * from BER to DER and parses once more. Below it, parse_stored unwraps the ContentInfo and
 * read_signed_data walks the fields in their stored order, with a helper for each nested
 * structure. The helpers stop at the first error and pass it up, and parse_stored puts the failing
 * stage in front of its text.
 */
#include "core/verify/cms/signed_data.hpp"

#include <algorithm>

#include "platform/asn1/ber.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/leading_length.hpp"
#include "platform/asn1/oid_match.hpp"

namespace kalvex::verify::cms {
namespace {

namespace tag = asn1::tag;
using asn1::Element;
using asn1::Error;
using asn1::Reader;
using asn1::Result;

constexpr std::string_view kSignedDataOid = "1.2.840.113549.1.7.2";

std::unexpected<Error> fail(std::string text) {
  return std::unexpected(Error::structure(std::move(text)));
}

// The members of a SET OF stored under an IMPLICIT context tag.
Result<std::vector<Element>> implicit_set_members(Element element) {
  // The element is a copy, so the caller's keeps its context tag. Only the tag field changes; the
  // bytes that `whole` views still begin with the stored tag.
  element.tag = tag::kSet;
  return asn1::read_set_members(element);
}

// Takes the next element from the caller's reader and so advances it. The whole element is kept
// next to its parts, for callers that need the identifier as stored.
Result<AlgorithmIdentifier> read_algorithm(Reader& reader) {
  auto sequence = reader.next(tag::kSequence);
  if (!sequence) return std::unexpected(sequence.error());
  Reader fields(sequence->content);
  auto oid = fields.next(tag::kOid);
  if (!oid) return std::unexpected(oid.error());
  std::optional<Element> parameters;
  if (!fields.at_end()) {
    auto value = fields.next();
    if (!value) return std::unexpected(value.error());
    parameters = *value;
  }
  if (!fields.at_end()) return fail("trailing fields in AlgorithmIdentifier");
  return AlgorithmIdentifier{oid->content, parameters, sequence->whole};
}

// Each attribute is a SEQUENCE of a type OID and a SET of values. One malformed attribute fails
// the whole set, and repeated types are kept as separate entries in the order in which
// read_set_members returns them.
Result<std::vector<Attribute>> read_attributes(const Element& implicit_set) {
  auto members = implicit_set_members(implicit_set);
  if (!members) return std::unexpected(members.error());
  std::vector<Attribute> attributes;
  for (const Element& member : *members) {
    if (member.tag != tag::kSequence) return fail("attribute is not a SEQUENCE");
    Reader fields(member.content);
    auto type = fields.next(tag::kOid);
    if (!type) return std::unexpected(type.error());
    auto set = fields.next(tag::kSet);
    if (!set) return std::unexpected(set.error());
    if (!fields.at_end()) return fail("trailing fields in attribute");
    auto values = asn1::read_set_members(*set);
    if (!values) return std::unexpected(values.error());
    attributes.push_back({type->content, std::move(*values)});
  }
  return attributes;
}

Result<SignerId> read_signer_id(Reader& reader) {
  // The tag decides between the two forms: a primitive [0] is a subject key identifier, and
  // anything else must be the issuer and serial SEQUENCE.
  if (auto key_id = reader.next_if(tag::context_primitive(0))) return SubjectKeyId{key_id->content};
  auto sequence = reader.next(tag::kSequence);
  if (!sequence) return std::unexpected(sequence.error());
  Reader fields(sequence->content);
  auto issuer = fields.next(tag::kSequence);
  if (!issuer) return std::unexpected(issuer.error());
  auto serial = fields.next(tag::kInteger);
  if (!serial) return std::unexpected(serial.error());
  if (!fields.at_end()) return fail("trailing fields in IssuerAndSerialNumber");
  // The issuer keeps its header, as a whole Name element, while the serial is only the INTEGER's
  // content octets. Comparisons need the same forms on the other side.
  return IssuerAndSerial{issuer->whole, serial->content};
}

Result<SignerInfo> read_signer_info(const Element& element) {
  if (element.tag != tag::kSequence) return fail("SignerInfo is not a SEQUENCE");
  Reader fields(element.content);
  // The version must be there as an INTEGER, but its value is neither checked nor kept.
  if (auto version = fields.next(tag::kInteger); !version) return std::unexpected(version.error());
  SignerInfo info;
  auto sid = read_signer_id(fields);
  if (!sid) return std::unexpected(sid.error());
  info.sid = *sid;
  auto digest = read_algorithm(fields);
  if (!digest) return std::unexpected(digest.error());
  info.digest_algorithm = *digest;
  // The optional fields are told apart by tag and position: [0] before the signature algorithm
  // holds the signed attributes, [1] after the signature the unsigned ones.
  if (auto signed_attrs = fields.next_if(tag::context(0))) {
    auto attributes = read_attributes(*signed_attrs);
    if (!attributes) return std::unexpected(attributes.error());
    // The stored element is kept besides the parsed list, so its exact bytes stay available. It
    // still has its [0] tag, not the SET tag.
    info.signed_attrs_element = *signed_attrs;
    info.signed_attrs = std::move(*attributes);
  }
  auto signature_algorithm = read_algorithm(fields);
  if (!signature_algorithm) return std::unexpected(signature_algorithm.error());
  info.signature_algorithm = *signature_algorithm;
  auto signature = fields.next(tag::kOctetString);
  if (!signature) return std::unexpected(signature.error());
  info.signature = signature->content;
  if (auto unsigned_attrs = fields.next_if(tag::context(1))) {
    auto attributes = read_attributes(*unsigned_attrs);
    if (!attributes) return std::unexpected(attributes.error());
    info.unsigned_attrs = std::move(*attributes);
  }
  if (!fields.at_end()) return fail("trailing fields in SignerInfo");
  return info;
}

// The tagged alternatives to a plain certificate. They are kept with their tag and bytes, but
// their content is not parsed.
bool is_other_certificate_choice(std::uint8_t t) {
  return t == tag::context(0) || t == tag::context(1) || t == tag::context(2) ||
         t == tag::context(3);
}

Result<std::vector<CertificateChoice>> read_certificates(const Element& implicit_set) {
  auto members = implicit_set_members(implicit_set);
  if (!members) return std::unexpected(members.error());
  std::vector<CertificateChoice> choices;
  for (const Element& member : *members) {
    if (member.tag == tag::kSequence) {
      // Parsed only as a check, and the result is dropped. embedded_certs relies on this when it
      // parses the same bytes again, so one bad plain certificate makes the whole SignedData fail.
      if (auto cert = asn1::parse_certificate(member.whole); !cert) {
        return fail("certificate: " + cert.error().text);
      }
    } else if (!is_other_certificate_choice(member.tag)) {
      return fail("unknown certificate choice");
    }
    choices.push_back({member.tag, member.whole});
  }
  return choices;
}

Result<void> read_encapsulated(const Element& element, SignedData& out) {
  Reader fields(element.content);
  auto type = fields.next(tag::kOid);
  if (!type) return std::unexpected(type.error());
  out.encap_content_type = type->content;
  // Without the [0] field, encap_content is left as it was, which is how a detached signature
  // shows. When the field is present it must hold exactly one OCTET STRING.
  if (auto explicit_content = fields.next_if(tag::context(0))) {
    auto octets = asn1::read_one(explicit_content->content);
    if (!octets) return std::unexpected(octets.error());
    if (octets->tag != tag::kOctetString) return fail("eContent is not an OCTET STRING");
    out.encap_content = octets->content;
  }
  if (!fields.at_end()) return fail("trailing fields in EncapsulatedContentInfo");
  return {};
}

// Fills `out` as it goes, so after an error it may be partly filled; parse_stored then discards
// it. The order of the reads is the order of the fields in the encoding and cannot be changed.
Result<void> read_signed_data(const Element& element, SignedData& out) {
  if (element.tag != tag::kSequence) return fail("SignedData is not a SEQUENCE");
  Reader fields(element.content);
  if (auto version = fields.next(tag::kInteger); !version) return std::unexpected(version.error());
  auto digests = fields.next(tag::kSet);
  if (!digests) return std::unexpected(digests.error());
  auto digest_members = asn1::read_set_members(*digests);
  if (!digest_members) return std::unexpected(digest_members.error());
  for (const Element& member : *digest_members) {
    // read_algorithm takes its element from a reader, so each member gets a reader over its whole
    // encoding, header included.
    Reader one(member.whole);
    auto algorithm = read_algorithm(one);
    if (!algorithm) return std::unexpected(algorithm.error());
    out.digest_algorithms.push_back(*algorithm);
  }
  auto encapsulated = fields.next(tag::kSequence);
  if (!encapsulated) return std::unexpected(encapsulated.error());
  if (auto read = read_encapsulated(*encapsulated, out); !read) return read;
  if (auto certificates = fields.next_if(tag::context(0))) {
    auto choices = read_certificates(*certificates);
    if (!choices) return std::unexpected(choices.error());
    out.certificates = std::move(*choices);
  }
  if (auto crls = fields.next_if(tag::context(1))) {
    // The CRL set is only checked to split into members. The CRLs themselves are not parsed, and
    // the element is stored with its [1] tag.
    if (auto members = implicit_set_members(*crls); !members) {
      return std::unexpected(members.error());
    }
    out.crls = *crls;
  }
  auto signer_infos = fields.next(tag::kSet);
  if (!signer_infos) return std::unexpected(signer_infos.error());
  auto members = asn1::read_set_members(*signer_infos);
  if (!members) return std::unexpected(members.error());
  for (const Element& member : *members) {
    auto info = read_signer_info(member);
    if (!info) return std::unexpected(info.error());
    out.signer_infos.push_back(std::move(*info));
  }
  // Each structure read here has to be used up completely; leftover fields are an error and are
  // not skipped.
  if (!fields.at_end()) return fail("trailing fields in SignedData");
  return {};
}

// The ContentInfo's type and the one element its [0] EXPLICIT content holds.
struct ContentInfo {
  ByteView type;
  Element content;
};

Result<ContentInfo> read_content_info(ByteView der) {
  auto element = asn1::read_one(der);
  if (!element) return std::unexpected(element.error());
  if (element->tag != tag::kSequence) return fail("ContentInfo is not a SEQUENCE");
  Reader fields(element->content);
  auto type = fields.next(tag::kOid);
  if (!type) return std::unexpected(type.error());
  auto explicit_content = fields.next(tag::context(0));
  if (!explicit_content) return std::unexpected(explicit_content.error());
  if (!fields.at_end()) return fail("trailing fields in ContentInfo");
  // read_one takes the content of the explicit tag as a single element, whose type is not checked
  // until read_signed_data.
  auto content = asn1::read_one(explicit_content->content);
  if (!content) return std::unexpected(content.error());
  return ContentInfo{type->content, *content};
}

std::expected<SignedData, std::string> parse_stored(std::shared_ptr<const Bytes> storage) {
  SignedData signed_data;
  // The storage goes into the result before anything is parsed, because the views made below point
  // into its bytes. Moving the result later moves only the shared pointer, so the views remain
  // valid.
  signed_data.storage = std::move(storage);
  auto info = read_content_info(*signed_data.storage);
  if (!info) return std::unexpected("ContentInfo parse: " + info.error().text);
  if (!asn1::oid_is(info->type, kSignedDataOid)) {
    return std::unexpected(std::string("not a SignedData ContentInfo"));
  }
  if (auto read = read_signed_data(info->content, signed_data); !read) {
    return std::unexpected("SignedData parse: " + read.error().text);
  }
  return signed_data;
}

// The DER form of the BER element `input` begins with (a CMS may be BER);
// none when it is not BER, or is DER already (`element`) and failed on
// its own.
std::optional<Bytes> der_form_of_ber(ByteView input, ByteView element) {
  const auto length = asn1::ber_element_length(input);
  if (!length) return std::nullopt;
  // Only the first element is converted; bytes after it are left out.
  auto der = asn1::ber_to_der(input.first(*length));
  // When the conversion gives back the bytes that were already tried, a second parse would fail in
  // the same way, so none is returned and the first error stands.
  if (!der || std::ranges::equal(*der, element)) return std::nullopt;
  return std::move(*der);
}

}  // namespace

// The leading element is copied into storage of its own, so the result does not depend on `input`
// staying alive. The BER conversion runs only after a failed parse, which leaves input that
// already parses with its stored bytes.
std::expected<SignedData, std::string> parse_signed_data(ByteView input) {
  const ByteView element = asn1::leading_element(input);
  auto parsed = parse_stored(std::make_shared<const Bytes>(element.begin(), element.end()));
  if (parsed) return parsed;
  auto der = der_form_of_ber(input, element);
  // Without a different DER form the first error is returned. Otherwise the outcome of the second
  // parse is returned, be it a result or an error.
  if (!der) return parsed;
  auto reread = parse_stored(std::make_shared<const Bytes>(std::move(*der)));
  if (reread) {
    // Marks that the signed attribute bytes come from the conversion and may differ from those in
    // the input. The flag is set on every signer, even one without signed attributes.
    for (SignerInfo& info : reread->signer_infos) info.signed_attrs_reencoded = true;
  }
  return reread;
}

}  // namespace kalvex::verify::cms
