/*
 * Crashes a separate program in several ways and inspects what it leaves: exit signal, standard
 * error, crash report, audit log and, with consent, a network report. A separate process is needed
 * because these crashes end the process they happen in. The fixture gives the child the test's
 * temporary directory as HOME, so files prepared there before run() are seen by the child and its
 * output is read from the same place afterwards. run() returns once the child has ended, so the
 * files can then be read without waiting.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>

#include "base/file.hpp"
#include "base/json.hpp"
#include "platform/process/child.hpp"
#include "tests/app/crash/crash_files.hpp"
#include "tests/support/http_sink.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex {
namespace {

using namespace std::chrono_literals;
using crash::text_of;

// Keeps the caller's options and appends its own after a colon, because the last setting of an
// option wins: "detect_leaks=0" becomes "detect_leaks=0:handle_segv=0". An unset or empty variable
// gives "handle_segv=0" with no leading colon.
std::string asan_options_without_segv_handler() {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  return (inherited != nullptr && inherited[0] != '\0' ? std::string(inherited) + ":" : "") +
         "handle_segv=0";
}

// Runs tests/tools/crash_child with a private HOME and looks at what it left.
class CrashingChild : public testing::TempDirTest {
 protected:
  struct Outcome {
    process::ExitStatus status;
    std::string stderr_text;
  };

  // Colours are off by default so that tests can search for "ERROR PANIC" as one run of text; with
  // colours an escape sequence stands between the two words.
  Outcome run(std::vector<std::string> args, std::optional<std::string> dsn = std::nullopt,
              std::string no_color = "1") {
    process::SpawnOptions options;
    options.program = std::filesystem::path(KALVEX_BIN_DIR) / "crash_child";
    options.args = std::move(args);
    options.env = {{"HOME", dir_.string()},
                   {"NO_COLOR", no_color},
                   {"KALVEX_LOG", "info"},
                   {"CRASH_CHILD_DSN", dsn},
                   // In a sanitizer build the sanitizer's own SIGSEGV handler
                   // would come before the default action and exit instead.
                   {"ASAN_OPTIONS", asan_options_without_segv_handler()}};
    options.pipe_stdin = false;
    auto child = process::Child::spawn(options);
    // EXPECT and an early return, because ASSERT cannot be used in a function that returns a
    // value. The caller then gets an empty Outcome, whose checks fail in turn.
    EXPECT_TRUE(child.has_value()) << (child ? "" : child.error().text);
    if (!child) return {};
    // Read to the end before waiting. A child that fills the pipe blocks until someone reads, so
    // waiting first could hang both processes.
    const Bytes err = process::read_to_end(child->release_stderr());
    return Outcome{child->wait(), std::string(as_text(err))};
  }

  std::filesystem::path data() const { return dir_ / ".kalvex-qes"; }
  std::vector<std::string> crash_files() const { return crash::crash_files(data() / "logs"); }
};

// Eleven old reports, days 10 to 20, and the new one make twelve. Ten are kept, so days 10 and 11
// go and day 12 becomes the oldest.
TEST_F(CrashingChild, UncaughtExceptionLeavesReportAuditEntryAndLogLineAndIsPruned) {
  std::filesystem::create_directories(data() / "logs");
  for (int i = 10; i <= 20; ++i) {
    ASSERT_TRUE(
        file::write_all(data() / "logs" / ("crash-2000-01-" + std::to_string(i) + ".log"), {}));
  }
  const auto outcome = run({"throw-text", "kayıt okunamadı: /home/ayse/a.pdf"});
  EXPECT_EQ(outcome.status.signal, SIGABRT);
  // The previous terminate handler, the runtime's own report, still ran.
  EXPECT_NE(outcome.stderr_text.find("terminate called after throwing"), std::string::npos)
      << outcome.stderr_text;

  const auto names = crash_files();
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names.front(), "crash-2000-01-12.log");
  // The names sort by the time in them, so the report just written comes after the ones from the
  // year 2000.
  const std::string report_name = names.back();
  const std::string report = text_of(data() / "logs" / report_name);
  EXPECT_TRUE(report.starts_with(
      "Kalvex Masaüstü çökme raporu\n"
      "Bu dosya yalnızca bu bilgisayarda tutulur, hiçbir yere gönderilmez.\n\nZaman   : "))
      << report;
  // An uncaught exception carries no source location, so the place reads "bilinmiyor". The message
  // stands in full, path included, since this file stays on the computer.
  EXPECT_NE(report.find("\nSürüm   : 0.3.2\nPlatform: linux/" KALVEX_TARGET_ARCH
                        "\nKonum   : bilinmiyor\n"
                        "Mesaj   : kayıt okunamadı: /home/ayse/a.pdf\n\n"
                        "--- Çağrı yığını (backtrace) ---\n  #0 "),
            std::string::npos)
      << report;
  // A stack of several frames, from the handler down to the program's start.
  EXPECT_NE(report.find("\n  #3 "), std::string::npos);
  // Found by name, so the frames must be resolved to symbols and not just printed as addresses.
  EXPECT_NE(report.find("handle_panic"), std::string::npos);

  const std::string audit = text_of(data() / "audit.log");
  const auto entry = json::parse(audit.substr(0, audit.find('\n')));
  ASSERT_TRUE(entry.has_value()) << audit;
  EXPECT_EQ(entry->value.at("action"), "helper_stopped");
  EXPECT_EQ(entry->value.at("success"), false);
  EXPECT_EQ(entry->value.at("error"), "PANIC: kayıt okunamadı: /home/ayse/a.pdf");
  EXPECT_EQ(entry->value.at("file"), report_name);

  // The same line must reach standard error and the log file, and it names the report so that a
  // reader can find it.
  const std::string panic_line =
      "ERROR PANIC: kayıt okunamadı: /home/ayse/a.pdf @ bilinmiyor (rapor: " + report_name + ")\n";
  EXPECT_NE(outcome.stderr_text.find(panic_line), std::string::npos) << outcome.stderr_text;
  // The log's file name has a part after the prefix that the test does not know, so it joins the
  // text of all files with that prefix.
  std::string log_files;
  for (const auto& e : std::filesystem::directory_iterator(data() / "logs")) {
    if (e.path().filename().string().starts_with("kalvex-rivadavu."))
      log_files += text_of(e.path());
  }
  EXPECT_NE(log_files.find(panic_line), std::string::npos) << log_files;
}

TEST_F(CrashingChild, FatalSignalIsReportedOnceAndReRaised) {
  // An empty NO_COLOR keeps colours on standard error.
  const auto outcome = run({"segv"}, std::nullopt, "");
  // The parent sees death by SIGSEGV and not a normal exit, which shows that the handler passed
  // the signal on after reporting it.
  EXPECT_EQ(outcome.status.signal, SIGSEGV);
  EXPECT_NE(outcome.stderr_text.find("\x1b[31mERROR\x1b[0m PANIC: fatal signal SIGSEGV"),
            std::string::npos)
      << outcome.stderr_text;
  const auto names = crash_files();
  // One file: raising the signal again must not enter the handler a second time and write another
  // report.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(text_of(data() / "logs" / names[0])
                .find("Mesaj   : fatal signal SIGSEGV: Segmentation fault\n"),
            std::string::npos);
}

// The handler runs on the worker's own alternate stack, and writes the file,
// the error line and the audit entry with nothing but write(2).
TEST_F(CrashingChild, StackOverflowOnAWorkerThreadLeavesAReport) {
  // The thread's ordinary stack is used up when the signal arrives, so a handler running on it
  // would fault at once and leave nothing.
  const auto outcome = run({"overflow-worker"});
  EXPECT_EQ(outcome.status.signal, SIGSEGV);
  const auto names = crash_files();
  ASSERT_EQ(names.size(), 1u) << outcome.stderr_text;
  const std::string report = text_of(data() / "logs" / names[0]);
  EXPECT_NE(report.find("\nPlatform: linux/" KALVEX_TARGET_ARCH "\nKonum   : bilinmiyor\n"
                        "Mesaj   : fatal signal SIGSEGV: Segmentation fault\n\n"
                        "--- Çağrı yığını (backtrace) ---\n  #0 "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\n  #3 "), std::string::npos) << report;
  // The trace must reach past the handler's own frames into the function that used up the stack.
  EXPECT_NE(report.find("overflow_stack"), std::string::npos) << report;

  EXPECT_NE(outcome.stderr_text.find(" ERROR PANIC: fatal signal SIGSEGV: Segmentation fault @ "
                                     "bilinmiyor (rapor: " +
                                     names[0] + ")\n"),
            std::string::npos)
      << outcome.stderr_text;
  const std::string audit = text_of(data() / "audit.log");
  const auto entry = json::parse(audit.substr(0, audit.find('\n')));
  ASSERT_TRUE(entry.has_value()) << audit;
  EXPECT_EQ(entry->value.at("action"), "helper_stopped");
  EXPECT_EQ(entry->value.at("error"), "PANIC: fatal signal SIGSEGV: Segmentation fault");
  EXPECT_EQ(entry->value.at("file"), names[0]);
}

// A thrown int has no text to show. The local report then uses a Turkish placeholder, while the
// event sent over the network has an English one.
TEST_F(CrashingChild, NonTextPayloadWithConsentReachesTheErrorReportSink) {
  testing::HttpSink sink;
  // The consent must be on disk before the child starts, and the data directory does not exist yet
  // in a fresh HOME.
  std::filesystem::create_directories(data());
  ASSERT_TRUE(file::write_all(data() / "config.json", as_bytes(R"({"telemetry_consent": true})")));
  const auto outcome =
      run({"throw-int"}, "http://k@127.0.0.1:" + std::to_string(sink.port()) + "/9");
  EXPECT_EQ(outcome.status.signal, SIGABRT);
  const auto names = crash_files();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(text_of(data() / "logs" / names[0]).find("Mesaj   : bilinmeyen panic yükü\n"),
            std::string::npos);
  // Asserted, because the next check reads the first request and there must be one.
  ASSERT_TRUE(sink.wait_for(1, 5s));
  EXPECT_NE(sink.requests()[0].body.find("\"message\":{\"formatted\":\"panic at <unknown "
                                         "location>: <non-string panic payload>\"}"),
            std::string::npos)
      << sink.requests()[0].body;
}

}  // namespace
}  // namespace kalvex
