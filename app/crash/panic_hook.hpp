#pragma once

#include "app/crash/report.hpp"

namespace kalvex::crash {

// Installs, once per process, the handlers that leave a trace of a fatal
// error before the process ends: a std::terminate handler (uncaught
// exceptions and direct terminate calls) that wraps the previous one, and
// handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that report and
// then re-raise the signal with its default action. Only the first fatal
// error of the process is reported.
void install_panic_hook();

// The report itself, in order: crash file in the log directory (mode 0600,
// the newest 10 kept), error log line, audit entry, error report when a
// client runs. Every step swallows its own failures.
void handle_panic(const PanicInfo& info);

}  // namespace kalvex::crash
