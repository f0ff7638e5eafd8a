#include "app/crash/panic_hook.hpp"

#include <fmt/format.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <exception>

#include "app/crash/backtrace.hpp"
#include "app/crash/signal_report.hpp"
#include "app/logging/app_version.hpp"
#include "app/logging/log_files.hpp"
#include "app/telemetry/scrub.hpp"
#include "base/file.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/audit/audit_log.hpp"
#include "core/audit/data_dir_log.hpp"
#include "platform/error_report/client.hpp"
#include "platform/log/log.hpp"
#include "platform/thread/signal_stack.hpp"

namespace kalvex::crash {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kAuditTextLimit = 200;
constexpr auto kReportWait = std::chrono::seconds(2);
// A report that hangs (a lock its own thread held when it failed) must not
// keep the process alive: SIGALRM's default action ends it.
constexpr unsigned kReportDeadlineSeconds = 10;

std::terminate_handler g_previous_terminate = nullptr;
struct sigaction g_previous_actions[std::size(kFatalSignals)];
std::atomic<bool> g_reported{false};
thread_local bool t_reporting = false;

void write_crash_file(std::string_view name, const std::string& text) {
  const auto dir = logging::log_dir();
  if (!dir) return;
  if (!file::create_dirs(*dir, app_dirs::kDataDirMode)) return;
  if (!file::write_all(*dir / name, as_bytes(text), 0600)) return;
  logging::prune_matching(*dir, kReportPrefix, kReportsKept);
}

void write_audit_entry(std::string time, std::string_view name, const std::string& error) {
  audit::AuditEntry entry;
  entry.ts = std::move(time);
  entry.action = audit::AuditAction::HelperStopped;
  entry.success = false;
  entry.error = logging::short_for_audit(error, kAuditTextLimit);
  entry.file = std::string(name);
  audit::append_to_data_dir(entry);
}

void send_error_report(const PanicInfo& info) {
  if (!error_report::is_running()) return;
  const std::string location =
      telemetry::scrub_path_like_text(info.location.value_or("<unknown location>"));
  const std::string message =
      telemetry::scrub_path_like_text(info.message.value_or("<non-string panic payload>"));
  error_report::capture_message(fmt::format("panic at {}: {}", location, message),
                                error_report::Level::Fatal);
  // The process ends right after the hook; the report must leave first.
  error_report::flush(kReportWait);
}

// Whether this thread makes the report: only the first fatal error of the
// process is reported. A fault inside the report, or the abort that follows
// a terminate, is not reported again; a second thread that fails meanwhile
// waits for the first report to end the process. Safe in a signal handler.
bool begin_report() {
  if (t_reporting) return false;
  bool expected = false;
  if (!g_reported.compare_exchange_strong(expected, true)) {
    const timespec pause{5, 0};
    ::nanosleep(&pause, nullptr);
    return false;
  }
  t_reporting = true;
  ::alarm(kReportDeadlineSeconds);
  return true;
}

PanicInfo from_current_exception() {
  PanicInfo info;
  const std::exception_ptr current = std::current_exception();
  if (!current) return info;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    info.message = e.what();
  } catch (const std::string& s) {
    info.message = s;
  } catch (const char* s) {
    if (s != nullptr) info.message = s;
  } catch (...) {
  }
  return info;
}

[[noreturn]] void on_terminate() {
  if (begin_report()) handle_panic(from_current_exception());
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// Runs on the thread's alternate stack; only async-signal-safe calls from here on.
void on_signal(int signal_number, siginfo_t* info, void* context) {
  if (begin_report()) write_signal_report(signal_number);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i] != signal_number) continue;
    const struct sigaction& previous = g_previous_actions[i];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal_number, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal_number);
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
}

}  // namespace

void handle_panic(const PanicInfo& info) {
  const std::string time = audit::now_utc_rfc3339();
  const std::string message = info.message.value_or(std::string(kUnknownPayload));
  const std::string location = info.location.value_or(std::string(kUnknown));
  const std::string name = report_file_name(time);
  const std::string backtrace = capture_backtrace();
  write_crash_file(name, report_text(ReportFacts{time, logging::APP_VERSION.get(), platform_text(),
                                                 location, message, backtrace}));

  log::error("PANIC: {} @ {} (rapor: {})", message, location, name);

  const std::string audit_error = info.location ? fmt::format("PANIC: {} @ {}", message, location)
                                                : fmt::format("PANIC: {}", message);
  write_audit_entry(time, name, audit_error);

  send_error_report(info);
}

void install_panic_hook() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  prepare_backtrace();
  prepare_signal_report();
  if (const auto dir = logging::log_dir())
    logging::prune_matching(*dir, kReportPrefix, kReportsKept);
  // Every other thread gets its stack from thread::start.
  thread::ensure_signal_stack();
  g_previous_terminate = std::set_terminate(on_terminate);
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i) {
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
  }
}

}  // namespace kalvex::crash
