/*
 * Parses DER certificates, either just to test them or to draw out their common names and expiry.
 */
#include "core/verify/roots/cert_summary.hpp"

#include "core/verify/chain/name_cn.hpp"
#include "platform/asn1/certificate.hpp"
#include "platform/asn1/time.hpp"

namespace kalvex::verify::roots {

bool is_valid_cert_der(ByteView bytes) { return asn1::parse_certificate(bytes).has_value(); }

std::optional<CertSummary> cert_summary(ByteView der) {
  const auto cert = asn1::parse_certificate(der);
  if (!cert) return std::nullopt;
  CertSummary summary{chain::name_cn(cert->subject), chain::name_cn(cert->issuer), std::nullopt};
  // Validity dates that do not read leave not_after empty; the names are still returned.
  if (const auto validity = asn1::validity_seconds(cert->validity)) {
    summary.not_after = validity->not_after;
  }
  return summary;
}

}  // namespace kalvex::verify::roots
