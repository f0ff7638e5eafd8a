#include "core/pin_gate/pin_gate.hpp"

namespace kalvex::pin_gate {

PinGate from_token_flags(std::uint64_t flags) {
  if ((flags & (kErrorState | kUserPinLocked)) != 0) return PinGate::LockedRefuse;
  if ((flags & kUserPinFinalTry) != 0) return PinGate::HardStopFinalTry;
  if ((flags & kUserPinCountLow) != 0) return PinGate::WarnLow;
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
