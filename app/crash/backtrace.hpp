#pragma once

#include <string>

namespace kalvex::crash {

// The deepest call stack a report shows.
inline constexpr int kMaxFrames = 64;

// The calling thread's stack, one frame per line ("  #3 function+0x1c
// (binary)"), symbol names demangled where the binary exports them.
std::string capture_backtrace();

// Loads what the first capture would load, so that a capture inside a
// crash handler does not have to.
void prepare_backtrace();

}  // namespace kalvex::crash
