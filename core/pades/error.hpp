#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/incremental/error.hpp"

namespace kalvex::pades {

enum class SignErrorKind {
  TokenNotFound,
  PinIncorrect,
  TokenLocked,
  AmbiguousKeySelection,
  PrivateKeyNotFound,
  Crypto,
};

// The signer layer's error; it travels inside PadesError.
struct SignError {
  SignErrorKind kind = SignErrorKind::Crypto;
  std::optional<std::uint8_t> remaining;  // PinIncorrect: attempts left, when known
  std::string text;                       // Crypto

  static SignError crypto(std::string text) { return {SignErrorKind::Crypto, {}, std::move(text)}; }
};

enum class PadesErrorKind { ContentSizeInsufficient, Pdf, Cms, Sign };

struct PadesError {
  PadesErrorKind kind = PadesErrorKind::Pdf;
  std::string text;                  // Pdf, Cms
  std::uint64_t need = 0, have = 0;  // ContentSizeInsufficient
  SignError sign;                    // Sign

  static PadesError pdf(std::string detail) {
    return {PadesErrorKind::Pdf, std::move(detail), 0, 0, {}};
  }
  static PadesError cms(std::string detail) {
    return {PadesErrorKind::Cms, std::move(detail), 0, 0, {}};
  }
  static PadesError content_size(std::uint64_t need, std::uint64_t have) {
    return {PadesErrorKind::ContentSizeInsufficient, {}, need, have, {}};
  }
  static PadesError signer(SignError e) { return {PadesErrorKind::Sign, {}, 0, 0, std::move(e)}; }
  // The incremental writer's failures reach callers as Pdf errors with its text.
  static PadesError revision(const incremental::Error& e) { return pdf(e.text); }
};

// One-line English texts for the log ("pades: ..."; Sign shows its SignError alone).
std::string display(const SignError& e);
std::string display(const PadesError& e);

// The structured form callers put into audit codes:
// ContentSizeInsufficient { need: 9000, have: 8192 }, Pdf("..."), Sign(TokenLocked).
std::string diagnostic(const SignError& e);
std::string diagnostic(const PadesError& e);

template <class T>
using Result = std::expected<T, PadesError>;

}  // namespace kalvex::pades
