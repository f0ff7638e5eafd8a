#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::verify::cms {

struct AlgorithmIdentifier {
  ByteView oid;  // content octets
  std::optional<asn1::Element> parameters;
  ByteView whole;
};

struct Attribute {
  ByteView type;  // OID content octets
  std::vector<asn1::Element> values;
};

struct IssuerAndSerial {
  ByteView issuer;  // Name, whole element
  ByteView serial;  // INTEGER content octets
};

struct SubjectKeyId {
  ByteView id;
};

using SignerId = std::variant<IssuerAndSerial, SubjectKeyId>;

struct SignerInfo {
  SignerId sid;
  AlgorithmIdentifier digest_algorithm;
  // As stored, under its [0] tag; the signature covers the same value
  // tagged as a SET OF.
  std::optional<asn1::Element> signed_attrs_element;
  std::vector<Attribute> signed_attrs;
  AlgorithmIdentifier signature_algorithm;
  ByteView signature;  // OCTET STRING content
  std::optional<std::vector<Attribute>> unsigned_attrs;
  // The CMS came in BER: the signature covers the DER form of the signed
  // attributes, their members in DER order.
  bool signed_attrs_reencoded = false;
};

// A member of the certificates field: a plain certificate (a SEQUENCE) or
// one of the other certificate choices ([0] to [3]).
struct CertificateChoice {
  std::uint8_t tag = 0;
  ByteView whole;
};

// A SignedData read from a ContentInfo. Every view points into `storage`,
// which copies share, so a SignedData stays valid on its own.
struct SignedData {
  std::shared_ptr<const Bytes> storage;
  std::vector<AlgorithmIdentifier> digest_algorithms;
  ByteView encap_content_type;            // OID content octets
  std::optional<ByteView> encap_content;  // eContent OCTET STRING content
  std::optional<std::vector<CertificateChoice>> certificates;
  std::optional<asn1::Element> crls;
  std::vector<SignerInfo> signer_infos;
};

// Reads the SignedData of a ContentInfo in DER or, as other producers write
// it, in BER (read in its DER form). Bytes behind the element the input
// begins with (such as the zero padding of a PDF /Contents value) are
// ignored. The error is "ContentInfo parse: ...", "not a SignedData
// ContentInfo" or "SignedData parse: ..." with the decoder's message.
std::expected<SignedData, std::string> parse_signed_data(ByteView der);

}  // namespace kalvex::verify::cms
