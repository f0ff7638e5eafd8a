#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/base/bytes.hpp"

namespace kalvex::verify::cms {

// The parts of a CMS SignedData the long-term step reads, as DER copies.
struct SignedData {
  std::vector<Bytes> certificates;  // plain X.509 certificates of the certificates field
  std::vector<Bytes> signer_infos;  // in set order
};

// The SignedData of a ContentInfo (bytes behind its DER element ignored);
// "ContentInfo parse: ...", "SignedData parse: ..." or "content to der: ...".
std::expected<SignedData, std::string> parse_signed_data(ByteView content_info);

// Its plain certificates, in order.
std::vector<Bytes> embedded_certs(const SignedData& signed_data);

}  // namespace kalvex::verify::cms

namespace kalvex::verify::timestamp {

struct TokenAndSignature {
  Bytes token;      // the id-aa-signatureTimeStampToken value
  Bytes signature;  // the SignerInfo's signature value
};

// The signature timestamp token of SignerInfo `index`, or none.
std::optional<TokenAndSignature> extract_token_at(ByteView cms, std::size_t index);

}  // namespace kalvex::verify::timestamp
