#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/asn1/certificate.hpp"

namespace kalvex::asn1 {

struct BasicConstraints {
  bool ca = false;
  std::optional<std::uint64_t> path_len;
};

// The basicConstraints extension; none when absent or unreadable.
std::optional<BasicConstraints> basic_constraints(const CertificateFields& cert);

// keyUsage bits, numbered as RFC 5280 names them.
enum class KeyUsageBit : std::uint8_t {
  DigitalSignature = 0,
  NonRepudiation = 1,
  KeyCertSign = 5,
  CrlSign = 6,
};

// The keyUsage extension as a bit set (bit 0 = digitalSignature); none when
// absent. An unreadable keyUsage grants nothing (an empty set).
std::optional<std::uint16_t> key_usage(const CertificateFields& cert);

// Whether the certificate allows `bit`: it has no keyUsage, or its keyUsage
// has that bit.
bool key_usage_allows(const CertificateFields& cert, KeyUsageBit bit);

// The key purposes (OBJECT IDENTIFIER content octets) of the first
// extendedKeyUsage extension that decodes; none when there is none.
std::optional<std::vector<ByteView>> extended_key_usage(const CertificateFields& cert);

// One member of a SEQUENCE OF Extension, as stored.
struct ExtensionEntry {
  ByteView oid;  // OBJECT IDENTIFIER content octets
  bool critical = false;
  ByteView value;  // content of extnValue
};

// The members of a SEQUENCE OF Extension (its content octets), in order; none
// when one of them does not read.
std::optional<std::vector<ExtensionEntry>> read_extensions(ByteView list_content);

// The dotted OIDs of the extensions marked critical, in stored order; an
// extension that cannot be read is listed as "".
std::vector<std::string> critical_extension_oids(const CertificateFields& cert);

}  // namespace kalvex::asn1
