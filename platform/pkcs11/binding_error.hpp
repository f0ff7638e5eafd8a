#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/pkcs11/constants.hpp"

namespace kalvex::pkcs11 {

enum class BindingErrorKind {
  LibraryLoad,       // the dynamic loader could not open the file
  SymbolMissing,     // the library does not export an entry point
  FunctionMissing,   // a function-list entry is null
  NullFunctionList,  // the entry point answered OK but gave no list
  Call,              // a PKCS#11 function returned something other than CKR_OK
};

// A failure of the PKCS#11 binding, in our own terms.
struct BindingError {
  BindingErrorKind kind;
  std::string function;  // the PKCS#11 function or symbol concerned
  Ulong rv = kCkrOk;     // for Call
  std::string message;   // the dynamic loader's text, for LibraryLoad and SymbolMissing

  static BindingError call(std::string_view function, Ulong rv);
};

// "dlopen: <loader text>", "symbol C_GetFunctionList not found: <text>",
// "C_Sign missing from the function list", "C_GetFunctionList returned no
// function list", "C_Login failed: CKR_PIN_INCORRECT (0x000000a0)".
std::string display(const BindingError& e);

// "CKR_PIN_INCORRECT" for the return values callers meet; "CKR_0x..." otherwise.
std::string rv_name(Ulong rv);

template <class T>
using BindingResult = std::expected<T, BindingError>;

}  // namespace kalvex::pkcs11
