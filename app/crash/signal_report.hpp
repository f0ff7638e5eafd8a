#pragma once

#include <string_view>

#include "app/crash/fixed_text.hpp"

namespace kalvex::crash {

// The report of a fatal signal, made inside the signal handler and so only
// with async-signal-safe calls: no allocation and no lock, with paths and
// fixed texts gathered beforehand. It leaves what the ordinary report leaves
// where that can be written with write(2): the crash file (its call stack as
// the C library prints frames, not demangled), the error line on standard
// error and the audit entry. The log file, the pruning of old reports and the
// error report are left to the ordinary report of the std::terminate path.

// Gathers the paths and fixed texts. Called when the handlers are installed,
// after logging has started.
void prepare_signal_report();

// Writes the report of a fatal signal.
void write_signal_report(int signal_number);

inline constexpr std::size_t kLineCapacity = 2048;
using Line = FixedText<kLineCapacity>;

// The audit entry of a crash: the line audit::entry_line gives for a failed
// helper_stopped entry with this time, error text and report file.
void write_audit_line(Line& out, std::string_view time, std::string_view error,
                      std::string_view file);

}  // namespace kalvex::crash
