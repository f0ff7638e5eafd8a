#pragma once

#include "platform/shell/call.hpp"

namespace kalvex::dispatch {

// Wipes every string a call's payload holds (PINs, passwords, codes), at any
// depth, so that none stays in memory the payload frees.
void wipe_strings(shell::Json& payload);

// A record argument moved out of the payload whole, for a reader that takes
// its secrets out of it; null when the key is missing.
shell::Json take_record(shell::Json& payload, std::string_view key);

}  // namespace kalvex::dispatch
