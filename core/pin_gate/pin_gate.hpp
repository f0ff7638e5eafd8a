#pragma once

#include <cstdint>
#include <string_view>

namespace kalvex::pin_gate {

// The PIN-attempt state shown before the next signature of a batch.
enum class PinGate { Ok, WarnLow, HardStopFinalTry, LockedRefuse };

// The most severe state the token flags report: a locked PIN or a token in an
// error state outranks a final try, which outranks a low count.
PinGate from_token_flags(std::uint64_t flags);

// "ok", "warn_low", "hard_stop_final_try", "locked_refuse".
std::string_view json_text(PinGate gate);

}  // namespace kalvex::pin_gate
