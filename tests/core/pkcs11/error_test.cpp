/*
 * Pins the full text that display() gives for errors built by the PkcsError factories, with and
 * without a payload.
 */
#include "core/pkcs11/error.hpp"

#include <gtest/gtest.h>

namespace kalvex::pkcs11 {
namespace {

TEST(PkcsErrorDisplay, GivesEachKindsTextWithItsPayload) {
  // The byte 0xff is not valid UTF-8, so it must come out as the replacement character, the three
  // bytes EF BF BD. An empty payload still leaves the prefix with its colon and space. Kinds made
  // through of() carry no detail and give a fixed sentence.
  const struct {
    PkcsError error;
    std::string_view text;
  } cases[] = {
      {PkcsError::module_load(std::string("/usr/lib/bad\xff.so"),
                              BindingError{BindingErrorKind::LibraryLoad, "dlopen", 0, "gone"}),
       "module load failed: /usr/lib/bad\xEF\xBF\xBD.so: dlopen: gone"},
      {PkcsError::of(PkcsErrorKind::NoTokenPresent), "no token present in any slot"},
      {PkcsError::session(BindingError::call("C_GetSlotList", kCkrDeviceError)),
       "PKCS#11 session error: C_GetSlotList failed: CKR_DEVICE_ERROR (0x00000030)"},
      {PkcsError::ambiguous("two keys"), "signing key could not be uniquely resolved: two keys"},
      {PkcsError::der_parse(""), "DER parse error: "},
      {PkcsError::of(PkcsErrorKind::LoginFailed), "login failed (wrong PIN or token blocked)"},
      {PkcsError::of(PkcsErrorKind::PinRequired), "PIN required but not provided"},
      {PkcsError::of(PkcsErrorKind::WorkerUnavailable), "PKCS#11 worker thread unavailable"},
      {PkcsError::of(PkcsErrorKind::NoMiddleware), "no usable PKCS#11 middleware could be loaded"},
  };
  for (const auto& c : cases) EXPECT_EQ(display(c.error), c.text);
}

}  // namespace
}  // namespace kalvex::pkcs11
