#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace kalvex::verify::roots {

// Exactly one DER X.509 certificate, nothing behind it.
bool is_valid_cert_der(ByteView bytes);

// What the trust-root views show of a certificate.
struct CertSummary {
  std::optional<std::string> subject_cn;
  std::optional<std::string> issuer_cn;
  std::optional<std::int64_t> not_after;  // Unix seconds
};

// None when the bytes are not one DER certificate.
std::optional<CertSummary> cert_summary(ByteView der);

}  // namespace kalvex::verify::roots
