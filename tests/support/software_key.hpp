#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.hpp"

// A private key and certificates read from PEM files, standing in for the
// token in tests.
namespace kalvex::testing {

class SoftwareKey {
 public:
  static std::expected<SoftwareKey, std::string> load(const std::filesystem::path& pem);
  // RSA PKCS#1 v1.5 over a SHA-256 digest, as a token signs a 32-byte hash.
  std::expected<Bytes, std::string> sign_digest(ByteView digest) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Every certificate in a PEM file, as DER.
std::expected<std::vector<Bytes>, std::string> read_pem_certificates(
    const std::filesystem::path& pem);

// The subject and issuer of a DER certificate as RFC 2253 text.
struct CertificateNames {
  std::string subject, issuer;
};
std::expected<CertificateNames, std::string> certificate_names(ByteView der);

}  // namespace kalvex::testing
