#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kalvex::auth {

enum class AuthErrorKind {
  Network,
  Http,
  VerificationFailed,
  SessionExpired,
  TooManyAttempts,
  SmsRateLimited,
  ResendTooSoon,
  Malformed,
  EmailTaken,
  PhoneTaken,
  InvalidPhone,
  WeakPassword,
  StepUpRequired,
  StepUpInvalid,
  InvalidSessionDays,
  StepUpResendTooSoon,
  KeychainUnavailable,  // a remember-me login whose refresh token the keychain refused
};

// The error of every account call. The payload fields are set only for the
// kinds that carry them.
struct AuthError {
  AuthErrorKind kind;
  std::uint16_t status = 0;                          // Http
  std::optional<std::uint64_t> retry_after_seconds;  // ResendTooSoon, StepUpResendTooSoon
  std::string
      text;  // Malformed: a fixed context naming the reply; WeakPassword: the server's message

  static AuthError of(AuthErrorKind kind) { return {kind, 0, std::nullopt, {}}; }
  static AuthError http(std::uint16_t status) { return {AuthErrorKind::Http, status, {}, {}}; }
  static AuthError malformed(std::string context) {
    return {AuthErrorKind::Malformed, 0, std::nullopt, std::move(context)};
  }
  bool operator==(const AuthError&) const = default;
};

// The English text for the log ("backend returned status 502", ...).
std::string display(const AuthError& e);
// The variant name with its payload: Http(502), Malformed("me body"),
// ResendTooSoon { retry_after_seconds: Some(42) }.
std::string diagnostic(const AuthError& e);

template <class T>
using Result = std::expected<T, AuthError>;

}  // namespace kalvex::auth
