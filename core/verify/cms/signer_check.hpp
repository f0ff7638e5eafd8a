#pragma once

#include <string>

namespace kalvex::verify::cms {

enum class SignerCheckKind { Valid, DigestMismatch, SignatureInvalid, Malformed, Unsupported };

// The verdict on one SignerInfo; `text` (English) only for Malformed and
// Unsupported.
struct SignerCheck {
  SignerCheckKind kind = SignerCheckKind::Valid;
  std::string text;

  static SignerCheck valid() { return {}; }
  static SignerCheck digest_mismatch() { return {SignerCheckKind::DigestMismatch, {}}; }
  static SignerCheck signature_invalid() { return {SignerCheckKind::SignatureInvalid, {}}; }
  static SignerCheck malformed(std::string t) { return {SignerCheckKind::Malformed, std::move(t)}; }
  static SignerCheck unsupported(std::string t) {
    return {SignerCheckKind::Unsupported, std::move(t)};
  }
  bool operator==(const SignerCheck&) const = default;
};

// The verdict on an issuer's signature over a to-be-signed block.
enum class CertSigCheck { Invalid, Valid, NotCheckable };

}  // namespace kalvex::verify::cms
