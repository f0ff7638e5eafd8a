/*
 * Reports a fatal signal in two phases that share g_prepared. prepare_signal_report runs first, in
 * ordinary code, and stores paths, version, platform and log settings there. In the handler,
 * write_signal_report formats the time, message and file name on its stack, then writes the crash
 * file, the error line and the audit entry, in that order. These steps use g_line in turn, each
 * clearing it before filling it, and a failed open skips just that step's output.
 */
#include "app/crash/signal_report.hpp"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/crash/backtrace.hpp"
#include "app/crash/report.hpp"
#include "app/logging/app_version.hpp"
#include "app/logging/line_format.hpp"
#include "app/logging/log_files.hpp"
#include "app/logging/sinks.hpp"
#include "base/time.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/audit/action.hpp"
#include "core/audit/audit_log.hpp"
#include "platform/log/log.hpp"

namespace kalvex::crash {
namespace {

using Path = FixedText<PATH_MAX>;

// Filled once before any handler can run; the handler only reads it.
struct Prepared {
  Path data_dir;  // all three empty without a data directory
  Path log_dir;
  Path audit_log;
  FixedText<64> version;
  FixedText<64> platform;
  bool log_errors = false;
  bool colours = false;
};
Prepared g_prepared;

// The report's own buffers, outside the small alternate stack it runs on.
FixedText<4096> g_head;
// Shared by the frame numbers, the error line and the audit entry, so its text must be written out
// before the next clear().
Line g_line;

// Appends, so `out` has to be empty beforehand. The bound is strict because PATH_MAX counts the
// terminating null: with 4096, a path of 4095 bytes is the longest taken.
void set_path(Path& out, const std::filesystem::path& path) {
  // A path that does not fit stays empty rather than naming another file.
  if (path.native().size() < PATH_MAX) out += path.native();
}

// write(2) may take only part of the text: if 60 of 100 bytes go out, remove_prefix leaves 40 for
// the next round. An interrupted call is repeated; another error or a zero result ends the loop
// without telling the caller.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A JSON string as the audit writer escapes it.
void append_json_string(Line& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The crash file: its head from the buffer, then one line per frame as the C
// library prints it straight into the file.
void write_crash_file(std::string_view name, const ReportFacts& facts) {
  ::mkdir(g_prepared.data_dir.c_str(), app_dirs::kDataDirMode);
  ::mkdir(g_prepared.log_dir.c_str(), app_dirs::kDataDirMode);
  // The mkdir results are not looked at, since an existing directory also makes mkdir fail; the
  // open below decides whether the file can be written.
  Path path;
  path += g_prepared.log_dir.view();
  path += '/';
  path += name;
  // O_NOFOLLOW refuses a symbolic link in the file's place, and mode 0600 keeps a new report to
  // its owner. A file of the same name is emptied first.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  g_head.clear();
  write_report_head(g_head, facts);
  write_all(fd, g_head.view());
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  // Frames are printed one at a time so that each gets its own number in front, as in "  #0 ";
  // backtrace_symbols_fd ends each with a line feed.
  for (int i = 0; i < count; ++i) {
    g_line.clear();
    g_line += "  #";
    g_line.append_number(static_cast<unsigned long>(i));
    g_line += ' ';
    write_all(fd, g_line.view());
    ::backtrace_symbols_fd(&frames[i], 1, fd);
  }
  write_all(fd, "\n");
  ::close(fd);
}

// The error line the log would show, on standard error only.
void write_error_line(std::string_view message, std::string_view name) {
  // The level was evaluated during preparation, so a later change of the log settings does not
  // reach this line.
  if (!g_prepared.log_errors) return;
  FixedText<512> text;
  text += "PANIC: ";
  text += message;
  text += " @ ";
  text += kUnknown;
  text += " (rapor: ";
  text += name;
  text += ')';
  char micros[time::kRfc3339Max];
  const std::size_t length = time::write_rfc3339_utc_micros(time::system_now(), micros);
  g_line.clear();
  logging::write_line(g_line, std::string_view(micros, length), log::Level::Error, text.view(), {},
                      g_prepared.colours);
  write_all(STDERR_FILENO, g_line.view());
}

void append_audit_entry(std::string_view time, std::string_view message, std::string_view name) {
  FixedText<256> error;  // short: the audit's limit of 200 characters needs no cut
  error += "PANIC: ";
  error += message;
  g_line.clear();
  write_audit_line(g_line, time, error.view(), name);
  // O_APPEND puts the entry behind the existing ones, wherever other writers have moved the end of
  // the file.
  const int fd = ::open(g_prepared.audit_log.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  write_all(fd, g_line.view());
  ::close(fd);
}

}  // namespace

// Must run just once: the fields are filled with += and nothing clears them, so a second call
// would join two paths or versions together.
void prepare_signal_report() {
  if (const auto data = app_dirs::app_data_dir()) {
    set_path(g_prepared.data_dir, *data);
    set_path(g_prepared.audit_log, *data / audit::kAuditFileName);
  }
  if (const auto logs = logging::log_dir()) set_path(g_prepared.log_dir, *logs);
  g_prepared.version += logging::APP_VERSION.get();
  g_prepared.platform += platform_text();
  g_prepared.log_errors = log::enabled(log::Level::Error, log::kDefaultTarget);
  g_prepared.colours = logging::colours_from_env();
}

void write_signal_report(int signal_number) {
  char time_text[time::kRfc3339Max];
  // One time serves the file name, the report head and the audit entry, so the three can be
  // matched; the error line reads the clock again for microseconds.
  const std::string_view time(time_text, time::write_rfc3339_utc(time::system_now(), time_text));
  // Both give a null pointer for an unknown signal number, hence the "?" below. SIGSEGV yields
  // "fatal signal SIGSEGV: Segmentation fault".
  const char* abbrev = ::sigabbrev_np(signal_number);
  const char* description = ::sigdescr_np(signal_number);
  FixedText<160> message;
  message += "fatal signal SIG";
  message += abbrev != nullptr ? abbrev : "?";
  message += ": ";
  message += description != nullptr ? description : "?";
  FixedText<96> name;
  write_report_file_name(name, time);

  // An empty path here means no directory was found or the path did not fit; then only the error
  // line is written.
  const bool has_data_dir =
      !g_prepared.log_dir.view().empty() && !g_prepared.audit_log.view().empty();
  if (has_data_dir) {
    write_crash_file(name.view(), ReportFacts{time,
                                              g_prepared.version.view(),
                                              g_prepared.platform.view(),
                                              kUnknown,
                                              message.view(),
                                              {}});
  }
  write_error_line(message.view(), name.view());
  if (has_data_dir) append_audit_entry(time, message.view(), name.view());
}

// Appends without clearing, so the caller supplies an empty line. Keys come in a fixed order, and
// time, action, error and file pass through append_json_string, so a quote in the error text
// cannot end its string early.
void write_audit_line(Line& out, std::string_view time, std::string_view error,
                      std::string_view file) {
  out += "{\"ts\":";
  append_json_string(out, time);
  out += ",\"action\":";
  append_json_string(out, audit::action_name(audit::AuditAction::HelperStopped));
  out += ",\"success\":false,\"error\":";
  append_json_string(out, error);
  out += ",\"file\":";
  append_json_string(out, file);
  out += "}\n";
}

}  // namespace kalvex::crash
