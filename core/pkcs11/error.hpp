#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/pkcs11/binding_error.hpp"

namespace kalvex::pkcs11 {

enum class PkcsErrorKind {
  ModuleLoad,         // the module could not be opened, listed or initialised
  NoTokenPresent,     // no slot holds a token, or none answers for the certificate
  Session,            // a PKCS#11 call on an opened module failed
  Ambiguous,          // the signing key of a certificate cannot be chosen
  DerParse,           // every other failure of the worker and its children
  LoginFailed,        // the token refused the PIN or is blocked
  PinRequired,        // a PIN was needed and none was given
  WorkerUnavailable,  // the token-worker thread does not take or answer a command
  NoMiddleware,       // no module could be loaded at all
};

// The token layer's error. Its texts are English, for logs and the standard
// error of the child processes; the commands show Turkish sentences chosen by
// the kind alone.
struct PkcsError {
  PkcsErrorKind kind;
  std::filesystem::path path;           // ModuleLoad
  std::optional<BindingError> binding;  // ModuleLoad, Session
  std::string text;                     // Ambiguous, DerParse; Session without a binding

  static PkcsError module_load(std::filesystem::path path, BindingError binding);
  static PkcsError session(BindingError binding);
  // A session that broke outside a PKCS#11 call (its child process died).
  static PkcsError session_lost(std::string text);
  static PkcsError ambiguous(std::string text);
  static PkcsError der_parse(std::string text);
  static PkcsError of(PkcsErrorKind kind);  // the kinds without payload
};

// "module load failed: <path>: <binding text>", "no token present in any
// slot", "PKCS#11 session error: ...", "DER parse error: ...", and so on.
std::string display(const PkcsError& e);

template <class T>
using Result = std::expected<T, PkcsError>;

}  // namespace kalvex::pkcs11
