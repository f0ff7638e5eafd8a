/*
 * Gives an AuthError two texts. display returns a short lower-case phrase, and diagnostic starts
 * with the name of the kind and adds the value that kind carries. Both choose by the kind and read
 * the other fields only where that kind gives them a meaning.
 */
#include "app/auth/error.hpp"

#include <fmt/format.h>

namespace kalvex::auth {
namespace {

// The switch has no default, so a compiler can warn when a new kind is not listed here.
std::string_view variant_name(AuthErrorKind kind) {
  switch (kind) {
    case AuthErrorKind::Network:
      return "Network";
    case AuthErrorKind::Http:
      return "Http";
    case AuthErrorKind::VerificationFailed:
      return "VerificationFailed";
    case AuthErrorKind::SessionExpired:
      return "SessionExpired";
    case AuthErrorKind::TooManyAttempts:
      return "TooManyAttempts";
    case AuthErrorKind::SmsRateLimited:
      return "SmsRateLimited";
    case AuthErrorKind::ResendTooSoon:
      return "ResendTooSoon";
    case AuthErrorKind::Malformed:
      return "Malformed";
    case AuthErrorKind::EmailTaken:
      return "EmailTaken";
    case AuthErrorKind::PhoneTaken:
      return "PhoneTaken";
    case AuthErrorKind::InvalidPhone:
      return "InvalidPhone";
    case AuthErrorKind::WeakPassword:
      return "WeakPassword";
    case AuthErrorKind::StepUpRequired:
      return "StepUpRequired";
    case AuthErrorKind::StepUpInvalid:
      return "StepUpInvalid";
    case AuthErrorKind::InvalidSessionDays:
      return "InvalidSessionDays";
    case AuthErrorKind::StepUpResendTooSoon:
      return "StepUpResendTooSoon";
    case AuthErrorKind::KeychainUnavailable:
      return "KeychainUnavailable";
  }
  // Reached only by a value outside the listed kinds, such as a cast integer; without it the
  // function would end with no return value.
  return "Unknown";
}

}  // namespace

// The server's text for a weak password is left out here and appears only in diagnostic. Malformed
// does show its text, for example "malformed response: me body".
std::string display(const AuthError& e) {
  switch (e.kind) {
    case AuthErrorKind::Network:
      return "network error";
    case AuthErrorKind::Http:
      return fmt::format("backend returned status {}", e.status);
    case AuthErrorKind::VerificationFailed:
      return "verification failed";
    case AuthErrorKind::SessionExpired:
      return "session expired";
    case AuthErrorKind::TooManyAttempts:
      return "too many attempts";
    case AuthErrorKind::SmsRateLimited:
      return "sms rate limited";
    case AuthErrorKind::ResendTooSoon:
      return "resend too soon";
    case AuthErrorKind::Malformed:
      return fmt::format("malformed response: {}", e.text);
    case AuthErrorKind::EmailTaken:
      return "email already registered";
    case AuthErrorKind::PhoneTaken:
      return "phone already registered";
    case AuthErrorKind::InvalidPhone:
      return "invalid phone";
    case AuthErrorKind::WeakPassword:
      return "weak password";
    case AuthErrorKind::StepUpRequired:
      return "step-up required";
    case AuthErrorKind::StepUpInvalid:
      return "step-up invalid";
    case AuthErrorKind::InvalidSessionDays:
      return "invalid session days";
    case AuthErrorKind::StepUpResendTooSoon:
      return "step-up resend too soon";
    case AuthErrorKind::KeychainUnavailable:
      return "keychain unavailable";
  }
  return "unknown error";
}

std::string diagnostic(const AuthError& e) {
  const std::string_view name = variant_name(e.kind);
  switch (e.kind) {
    case AuthErrorKind::Http:
      return fmt::format("{}({})", name, e.status);
    case AuthErrorKind::Malformed:
    case AuthErrorKind::WeakPassword:
      // The debug format quotes and escapes the text, so a line break in a server message appears
      // as \n and the result stays on one line.
      return fmt::format("{}({:?})", name, e.text);
    case AuthErrorKind::ResendTooSoon:
    case AuthErrorKind::StepUpResendTooSoon:
      // Doubled braces print as single ones: a wait of 30 gives "ResendTooSoon {
      // retry_after_seconds: Some(30) }".
      return e.retry_after_seconds ? fmt::format("{} {{ retry_after_seconds: Some({}) }}", name,
                                                 *e.retry_after_seconds)
                                   : fmt::format("{} {{ retry_after_seconds: None }}", name);
    // A new kind that carries a value prints as its bare name until it gets a case above.
    default:
      return std::string(name);
  }
}

}  // namespace kalvex::auth
