#pragma once

#include "app/crash/report.hpp"

namespace kalvex::crash {

// Installs, once per process, the handlers that leave a trace of a fatal
// error before the process ends: a std::terminate handler (uncaught
// exceptions and direct terminate calls) that wraps the previous one, and
// handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that report and
// then re-raise the signal with its default action. Only the first fatal
// error of the process is reported. The calling thread gets its alternate
// signal stack here; every other thread from thread::start. Old crash
// reports past the newest 10 are removed at installation too, since the
// signal handler cannot prune.
void install_panic_hook();

// The report of the terminate path, in order: crash file in the log
// directory (mode 0600, the newest 10 kept), error log line, audit entry,
// error report when a client runs. Every step swallows its own failures. A
// fatal signal makes the reduced report of signal_report.hpp instead.
void handle_panic(const PanicInfo& info);

}  // namespace kalvex::crash
