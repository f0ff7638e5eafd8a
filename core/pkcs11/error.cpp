/*
 * Builds the token layer's errors and turns them into English text. The factories fill in just the
 * payload that belongs to a kind, and display picks its wording by kind and adds that payload.
 */
#include "core/pkcs11/error.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace kalvex::pkcs11 {
namespace {

// An error without a binding gives an empty text, so display never dereferences an empty optional.
std::string binding_text(const PkcsError& e) { return e.binding ? display(*e.binding) : ""; }

}  // namespace

PkcsError PkcsError::module_load(std::filesystem::path path, BindingError binding) {
  // The braces here and in the other factories follow the member order kind, path, binding, text,
  // and must change along with the struct.
  return {PkcsErrorKind::ModuleLoad, std::move(path), std::move(binding), {}};
}

PkcsError PkcsError::session(BindingError binding) {
  return {PkcsErrorKind::Session, {}, std::move(binding), {}};
}

PkcsError PkcsError::session_lost(std::string text) {
  return {PkcsErrorKind::Session, {}, std::nullopt, std::move(text)};
}

PkcsError PkcsError::ambiguous(std::string text) {
  return {PkcsErrorKind::Ambiguous, {}, std::nullopt, std::move(text)};
}

PkcsError PkcsError::der_parse(std::string text) {
  return {PkcsErrorKind::DerParse, {}, std::nullopt, std::move(text)};
}

PkcsError PkcsError::of(PkcsErrorKind kind) { return {kind, {}, std::nullopt, {}}; }

std::string display(const PkcsError& e) {
  switch (e.kind) {
    case PkcsErrorKind::ModuleLoad:
      return fmt::format("module load failed: {}: {}", utf8::lossy(e.path.native()),
                         binding_text(e));
    case PkcsErrorKind::NoTokenPresent:
      return "no token present in any slot";
    case PkcsErrorKind::Session:
      // Session errors come in two forms: a failed call carries a binding, a lost session only its
      // text. The binding wins when present.
      return fmt::format("PKCS#11 session error: {}", e.binding ? binding_text(e) : e.text);
    case PkcsErrorKind::Ambiguous:
      return fmt::format("signing key could not be uniquely resolved: {}", e.text);
    case PkcsErrorKind::DerParse:
      return fmt::format("DER parse error: {}", e.text);
    case PkcsErrorKind::LoginFailed:
      return "login failed (wrong PIN or token blocked)";
    case PkcsErrorKind::PinRequired:
      return "PIN required but not provided";
    case PkcsErrorKind::WorkerUnavailable:
      return "PKCS#11 worker thread unavailable";
    case PkcsErrorKind::NoMiddleware:
      return "no usable PKCS#11 middleware could be loaded";
  }
  // Reached only by a value outside the enumeration. Leaving out a default case lets compilers
  // that check switches point at a kind added without a text.
  return "unknown PKCS#11 error";
}

}  // namespace kalvex::pkcs11
