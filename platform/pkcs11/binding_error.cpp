/*
 * Turns failures of the PKCS#11 binding into readable text. A failed call is recorded with its
 * function and return value, and display later words it according to its kind, using rv_name for
 * the code.
 */
#include "platform/pkcs11/binding_error.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace kalvex::pkcs11 {
namespace {

// The size is written out, so it must grow with the list. The last two codes are literals because
// constants.hpp does not declare them.
constexpr std::array<std::pair<Ulong, std::string_view>, 30> kRvNames{{
    {kCkrOk, "CKR_OK"},
    {kCkrCancel, "CKR_CANCEL"},
    {kCkrGeneralError, "CKR_GENERAL_ERROR"},
    {kCkrFunctionFailed, "CKR_FUNCTION_FAILED"},
    {kCkrArgumentsBad, "CKR_ARGUMENTS_BAD"},
    {kCkrAttributeSensitive, "CKR_ATTRIBUTE_SENSITIVE"},
    {kCkrAttributeTypeInvalid, "CKR_ATTRIBUTE_TYPE_INVALID"},
    {kCkrDeviceError, "CKR_DEVICE_ERROR"},
    {kCkrDeviceRemoved, "CKR_DEVICE_REMOVED"},
    {kCkrFunctionNotSupported, "CKR_FUNCTION_NOT_SUPPORTED"},
    {kCkrKeyHandleInvalid, "CKR_KEY_HANDLE_INVALID"},
    {kCkrMechanismInvalid, "CKR_MECHANISM_INVALID"},
    {kCkrObjectHandleInvalid, "CKR_OBJECT_HANDLE_INVALID"},
    {kCkrOperationNotInitialized, "CKR_OPERATION_NOT_INITIALIZED"},
    {kCkrPinIncorrect, "CKR_PIN_INCORRECT"},
    {kCkrPinInvalid, "CKR_PIN_INVALID"},
    {kCkrPinLenRange, "CKR_PIN_LEN_RANGE"},
    {kCkrPinExpired, "CKR_PIN_EXPIRED"},
    {kCkrPinLocked, "CKR_PIN_LOCKED"},
    {kCkrSessionHandleInvalid, "CKR_SESSION_HANDLE_INVALID"},
    {kCkrTokenNotPresent, "CKR_TOKEN_NOT_PRESENT"},
    {kCkrTokenNotRecognized, "CKR_TOKEN_NOT_RECOGNIZED"},
    {kCkrUserAlreadyLoggedIn, "CKR_USER_ALREADY_LOGGED_IN"},
    {kCkrUserNotLoggedIn, "CKR_USER_NOT_LOGGED_IN"},
    {kCkrUserPinNotInitialized, "CKR_USER_PIN_NOT_INITIALIZED"},
    {kCkrBufferTooSmall, "CKR_BUFFER_TOO_SMALL"},
    {kCkrCryptokiNotInitialized, "CKR_CRYPTOKI_NOT_INITIALIZED"},
    {kCkrCryptokiAlreadyInitialized, "CKR_CRYPTOKI_ALREADY_INITIALIZED"},
    {0x3, "CKR_SLOT_ID_INVALID"},
    {0x2, "CKR_HOST_MEMORY"},
}};

}  // namespace

// The message stays empty, as the return value says what went wrong.
BindingError BindingError::call(std::string_view function, Ulong rv) {
  return {BindingErrorKind::Call, std::string(function), rv, {}};
}

// The first match wins; a linear search is enough for a table this short.
std::string rv_name(Ulong rv) {
  for (const auto& [value, name] : kRvNames) {
    if (value == rv) return std::string(name);
  }
  // Pads to at least eight hex digits: 0x13 gives "CKR_0x00000013".
  return fmt::format("CKR_0x{:08x}", rv);
}

std::string display(const BindingError& e) {
  switch (e.kind) {
    case BindingErrorKind::LibraryLoad:
      return fmt::format("dlopen: {}", e.message);
    case BindingErrorKind::SymbolMissing:
      return fmt::format("symbol {} not found: {}", e.function, e.message);
    case BindingErrorKind::FunctionMissing:
      return fmt::format("{} missing from the function list", e.function);
    case BindingErrorKind::NullFunctionList:
      return fmt::format("{} returned no function list", e.function);
    case BindingErrorKind::Call:
      // The number is repeated after the name, so a code outside the table shows twice:
      // "CKR_0x00000013 (0x00000013)".
      return fmt::format("{} failed: {} (0x{:08x})", e.function, rv_name(e.rv), e.rv);
  }
  // Reached only if `kind` holds a value outside the enum. Having no default label lets the
  // compiler warn when a new kind is not handled.
  return "unknown PKCS#11 binding error";
}

}  // namespace kalvex::pkcs11
