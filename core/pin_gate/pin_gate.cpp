/*
 * Reduces a token's PKCS#11 flag word to one PIN state and gives that state its JSON name.
 */
#include "core/pin_gate/pin_gate.hpp"

#include "platform/pkcs11/constants.hpp"

namespace kalvex::pin_gate {

PinGate from_token_flags(std::uint64_t flags) {
  using namespace pkcs11;
  // Several flags can be set at once, so the tests run from worst to mildest: final try together
  // with count low gives HardStopFinalTry.
  if ((flags & (kCkfErrorState | kCkfUserPinLocked)) != 0) return PinGate::LockedRefuse;
  if ((flags & kCkfUserPinFinalTry) != 0) return PinGate::HardStopFinalTry;
  if ((flags & kCkfUserPinCountLow) != 0) return PinGate::WarnLow;
  return PinGate::Ok;
}

std::string_view json_text(PinGate gate) {
  switch (gate) {
    case PinGate::Ok:
      return "ok";
    case PinGate::WarnLow:
      return "warn_low";
    case PinGate::HardStopFinalTry:
      return "hard_stop_final_try";
    case PinGate::LockedRefuse:
      return "locked_refuse";
  }
  return "ok";
}

}  // namespace kalvex::pin_gate
