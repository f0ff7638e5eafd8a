#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kalvex::commands::sign {

// The steps of one signature, in the order they can start.
enum class SignStep {
  DocumentCheck,
  CertRevocationCheck,
  CertRevocationPartial,  // signing on although revocation was not established
  CertRevocationSkipped,  // signing on with the certificate gate switched off
  PinAndSign,
  Timestamp,
  Saving,
};

// "document_check", "cert_revocation_check", ...
std::string_view step_name(SignStep step);

// {"type":"step_started","step":"<name>"}
std::string progress_json(SignStep step);

// Hands one progress message to the page; a page that stopped listening is
// not the signature's concern, so the sender drops failures itself.
using ProgressSender = std::function<void(SignStep)>;

}  // namespace kalvex::commands::sign
