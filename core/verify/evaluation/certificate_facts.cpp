/*
 * Derives two display facts from a certificate: a masked serial number and a signature class.
 */
#include "core/verify/evaluation/certificate_facts.hpp"

#include "base/hex.hpp"

namespace kalvex::verify {
namespace {

constexpr std::string_view kQcStatements = "1.3.6.1.5.5.7.1.3";

}  // namespace

std::string masked_serial(ByteView serial_content) {
  const std::string digits = hex::encode(serial_content);
  // Bytes 0A 1B 2C give "0a1b2c" and then "0a**2c"; two bytes give "****", since showing both ends
  // would reveal everything.
  if (digits.size() <= 4) return std::string(digits.size(), '*');
  std::string masked = digits.substr(0, 2);
  masked.append(digits.size() - 4, '*');
  masked.append(digits.substr(digits.size() - 2));
  return masked;
}

SignatureClass detect_class(const cms::Certificate& cert) {
  return asn1::find_extension(cert.fields(), kQcStatements) ? SignatureClass::QualifiedCandidate
                                                            : SignatureClass::Ses;
}

}  // namespace kalvex::verify
