/*
 * Turns signer and PAdES errors into text in two forms, one worded for the log and one structured
 * for audit codes. Both forms have an overload per error type, and the PadesError overload hands a
 * Sign error on to the SignError one, so the nested detail is formatted in one place.
 */
#include "core/pades/error.hpp"

#include <fmt/format.h>

#include "base/text.hpp"

namespace kalvex::pades {

std::string display(const SignError& e) {
  switch (e.kind) {
    case SignErrorKind::TokenNotFound:
      return "token not found";
    case SignErrorKind::PinIncorrect:
      return "PIN incorrect";
    case SignErrorKind::TokenLocked:
      return "token locked";
    case SignErrorKind::AmbiguousKeySelection:
      return "ambiguous private key selection";
    case SignErrorKind::PrivateKeyNotFound:
      return "private key not found";
    case SignErrorKind::Crypto:
      return "crypto operation failed: " + e.text;
  }
  // Reached just when `kind` holds a value outside the enumerators; the caller then gets an empty
  // string. The switch has no default label, so a compiler can warn about a new enumerator left
  // out here.
  return {};
}

std::string display(const PadesError& e) {
  switch (e.kind) {
    case PadesErrorKind::ContentSizeInsufficient:
      return fmt::format("pades: signature container too small (need {} bytes, have {})", e.need,
                         e.have);
    case PadesErrorKind::Pdf:
      return "pades: could not parse input PDF: " + e.text;
    case PadesErrorKind::Cms:
      return "pades: CMS assembly failed: " + e.text;
    case PadesErrorKind::Sign:
      return display(e.sign);
  }
  return {};
}

std::string diagnostic(const SignError& e) {
  switch (e.kind) {
    case SignErrorKind::TokenNotFound:
      return "TokenNotFound";
    // The doubled braces print as single ones: two attempts left give "PinIncorrect { remaining: 2
    // }", and an unset count gives "none" in that place.
    case SignErrorKind::PinIncorrect:
      return fmt::format("PinIncorrect {{ remaining: {} }}",
                         e.remaining ? std::to_string(*e.remaining) : "none");
    case SignErrorKind::TokenLocked:
      return "TokenLocked";
    case SignErrorKind::AmbiguousKeySelection:
      return "AmbiguousKeySelection";
    case SignErrorKind::PrivateKeyNotFound:
      return "PrivateKeyNotFound";
    case SignErrorKind::Crypto:
      return "Crypto(" + text::debug_quoted(e.text) + ")";
  }
  return {};
}

std::string diagnostic(const PadesError& e) {
  switch (e.kind) {
    case PadesErrorKind::ContentSizeInsufficient:
      return fmt::format("ContentSizeInsufficient {{ need: {}, have: {} }}", e.need, e.have);
    case PadesErrorKind::Pdf:
      return "Pdf(" + text::debug_quoted(e.text) + ")";
    case PadesErrorKind::Cms:
      return "Cms(" + text::debug_quoted(e.text) + ")";
    case PadesErrorKind::Sign:
      return "Sign(" + diagnostic(e.sign) + ")";
  }
  return {};
}

}  // namespace kalvex::pades
