#pragma once

#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::verify::timestamp {

// The facts of an RFC 3161 TSTInfo that signing and verification read.
struct TstInfo {
  std::string policy;          // dotted OID
  std::string hash_algorithm;  // dotted OID of the message imprint's algorithm
  Bytes hashed_message;
  std::string gen_time;  // GeneralizedTime text as stored, invalid UTF-8 replaced
};

// Reads a DER TSTInfo that fills `der` exactly: version, policy, message
// imprint, serial number and genTime in order, then any optional fields. The
// genTime text is not checked beyond its tag.
asn1::Result<TstInfo> parse_tstinfo(ByteView der);

// The TSTInfo octets of a timestamp token: the eContent of the token's
// SignedData when its eContentType is id-ct-TSTInfo. None when the token is
// not such a SignedData.
std::optional<Bytes> tst_info_octets(ByteView token);

// parse_tstinfo over the TSTInfo of a token; none when either step fails.
std::optional<TstInfo> tst_info_policy_and_gentime(ByteView token);

}  // namespace kalvex::verify::timestamp
