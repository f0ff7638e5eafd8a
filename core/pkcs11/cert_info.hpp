#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json.hpp"

namespace kalvex::pkcs11 {

// A certificate object found on a token.
struct CertInfo {
  std::string thumbprint;  // SHA-256 of der, 64 lower-case hex digits
  std::string subject;     // RFC 4514
  std::string issuer;      // RFC 4514
  std::string valid_from;  // YYYY-MM-DDTHH:MM:SSZ
  std::string valid_to;
  Bytes der;    // CKA_VALUE as read
  Bytes ckaid;  // CKA_ID as read; empty when the token gave none
  std::uint64_t slot_id = 0;
  std::uint64_t object_handle = 0;  // valid only in the process that listed it

  bool operator==(const CertInfo&) const = default;
};

// Compact JSON, keys in field order, bytes as arrays of numbers, ckaid left
// out when empty.
std::string cert_info_json(const CertInfo& cert);
std::string cert_list_json(std::span<const CertInfo> certs);

// Reads one record from a JSON object: keys in any order, unknown keys
// ignored; a missing required key or a mistyped value is an error naming it.
std::expected<CertInfo, std::string> cert_info_from_json(const json::Value& value);

// Reads a JSON array of records from text (white space around it allowed,
// nothing else). A repeated key anywhere is an error naming it.
std::expected<std::vector<CertInfo>, std::string> cert_list_from_json(std::string_view text);
std::expected<std::vector<CertInfo>, std::string> cert_list_from_value(const json::Value& value);

}  // namespace kalvex::pkcs11
