#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/revocation/status.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::verify::revocation {

// An OCSP CertID (RFC 6960), as views into the response.
struct CertId {
  ByteView hash_algorithm;  // OBJECT IDENTIFIER content octets
  ByteView issuer_name_hash;
  ByteView issuer_key_hash;
  ByteView serial;  // INTEGER content octets
};

enum class CertStatusKind { Good, Revoked, Unknown };

struct SingleResponse {
  CertId cert_id;
  CertStatusKind status = CertStatusKind::Unknown;
  std::int64_t revocation_time = 0;  // Revoked only
  UpdateWindow window;
};

// A BasicOCSPResponse, as views into the bytes it was read from.
struct BasicOcspResponse {
  ByteView tbs;                  // tbsResponseData, whole element (the signed bytes)
  ByteView signature_algorithm;  // whole AlgorithmIdentifier
  asn1::Element signature;       // the BIT STRING
  std::int64_t produced_at = 0;
  std::vector<SingleResponse> responses;
  std::vector<ByteView> certs;  // the embedded certificates, whole elements
};

std::optional<BasicOcspResponse> read_basic_ocsp_response(ByteView der);

// The BasicOCSPResponse inside an OCSPResponse's responseBytes, or else the
// entry itself read as a bare BasicOCSPResponse. The response status and type
// are not examined.
std::optional<BasicOcspResponse> read_ocsp_entry(ByteView entry);

}  // namespace kalvex::verify::revocation
