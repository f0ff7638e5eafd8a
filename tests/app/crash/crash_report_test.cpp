/*
 * Checks crash reporting inside the test process, by calling handle_panic and the text builders
 * directly instead of crashing. One handle_panic call feeds a report file, an error log line, an
 * audit entry and, when telemetry is on, an event, and the tests compare these with each other.
 * The fixture points HOME at a temporary directory and installs a log sink that keeps error
 * messages, so both must be in place before the call. The tests without the fixture cover the pure
 * text functions, the signal handler's audit line and a process that has no home.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "app/crash/panic_hook.hpp"
#include "app/crash/report.hpp"
#include "app/crash/signal_report.hpp"
#include "app/telemetry/client.hpp"
#include "base/file.hpp"
#include "base/json.hpp"
#include "core/audit/entry.hpp"
#include "platform/log/log.hpp"
#include "tests/app/crash/crash_files.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/http_sink.hpp"
#include "tests/support/unprivileged_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::crash {
namespace {

using namespace std::chrono_literals;

TEST(CrashReportText, FileNameAndLayout) {
  // Letters, digits, dots, hyphens and underscores stay, and other characters become one hyphen
  // each. The colons of the time therefore turn into hyphens, and "a b/ç_" gives "a-b--_": "ç" is
  // two bytes but yields a single hyphen.
  EXPECT_EQ(report_file_name("2026-12-17T14:04:22.5Z"), "crash-2026-12-17T14-04-22.5Z.log");
  EXPECT_EQ(report_file_name("a b/ç_"), "crash-a-b--_.log");
  // The message is put in as it is, so its second line starts at the margin without a label.
  EXPECT_EQ(report_text(ReportFacts{"2026-12-17T14:04:22.5Z", "0.3.2", "linux/x86_64",
                                    "src/a.cpp:42:17", "line one\nline two", "  #0 f\n"}),
            "Kalvex Masaüstü çökme raporu\n"
            "Bu dosya yalnızca bu bilgisayarda tutulur, hiçbir yere gönderilmez.\n"
            "\n"
            "Zaman   : 2026-12-17T14:04:22.5Z\n"
            "Sürüm   : 0.3.2\n"
            "Platform: linux/x86_64\n"
            "Konum   : src/a.cpp:42:17\n"
            "Mesaj   : line one\nline two\n"
            "\n"
            "--- Çağrı yığını (backtrace) ---\n"
            "  #0 f\n"
            "\n");
  EXPECT_EQ(platform_text(), "linux/" KALVEX_TARGET_ARCH);
}

// Keeps the messages of error events for the test to read.
class CapturedLog : public log::Sink {
 public:
  void write(const log::Record& r) override {
    // Log records may come from several threads, so adding to the list is locked. The tests read
    // the list without the lock, after the logging call has returned.
    std::lock_guard lock(mutex_);
    if (r.level == log::Level::Error) errors.emplace_back(r.message);
  }
  std::mutex mutex_;
  std::vector<std::string> errors;
};

class PanicReport : public testing::TempDirTest {
 protected:
  void SetUp() override {
    // The base class comes first because HOME is set from dir_.
    TempDirTest::SetUp();
    home_.emplace("HOME", dir_.string());
    log::install(log::Filter::at(log::Level::Info), {captured_});
  }
  void TearDown() override {
    // The sink is taken out before the base class cleans up, so nothing is logged into this test's
    // list after it ends.
    log::uninstall();
    TempDirTest::TearDown();
  }
  std::filesystem::path logs() const { return dir_ / ".kalvex-qes" / "logs"; }
  std::vector<std::string> crash_files() const { return crash::crash_files(logs()); }
  json::Value last_audit_entry() const {
    const std::string text = text_of(dir_ / ".kalvex-qes" / "audit.log");
    // The file ends in a newline, so the search starts one character before it and finds the end
    // of the line before the last. For "a\nb\n" it starts at index 2, finds the newline at 1 and
    // parses from 2, which is "b". With a single line nothing is found and parsing starts at 0.
    const std::size_t start = text.rfind('\n', text.size() - 2);
    auto parsed = json::parse(text.substr(start == std::string::npos ? 0 : start + 1));
    return parsed ? parsed->value : json::Value();
  }

  std::shared_ptr<CapturedLog> captured_ = std::make_shared<CapturedLog>();
  // Optional because dir_ is needed to build it, so it is filled in SetUp and not at construction.
  std::optional<testing::EnvOverrides> home_;
};

// The signal handler writes the audit entry by hand; it must be the line the
// audit writer makes, escapes included.
TEST(SignalReport, AuditLineIsTheAuditWritersLine) {
  for (const std::string_view error :
       {std::string_view("PANIC: fatal signal SIGSEGV: Segmentation fault"),
        std::string_view("q\"b\\\b\f\n\r\t\x01\x1f ç")}) {
    audit::AuditEntry entry;
    entry.ts = "2026-12-17T14:04:22.5Z";
    entry.action = audit::AuditAction::HelperStopped;
    entry.success = false;
    entry.error = std::string(error);
    entry.file = "crash-2026-12-17T14-04-22.5Z.log";
    Line line;
    write_audit_line(line, entry.ts, error, *entry.file);
    EXPECT_EQ(line.view(), *audit::entry_line(entry)) << error;
  }
}

// The message is 263 characters long, well over the audit's limit, while the file and the log line
// have none that it reaches.
TEST_F(PanicReport, LongMessageStandsWholeInTheFileAndLogButShortInTheAudit) {
  const std::string message = "kayıt bozuk: " + std::string(250, 'x');
  handle_panic(PanicInfo{message, "app/x.cpp:42:17"});

  const auto names = crash_files();
  ASSERT_EQ(names.size(), 1u);
  // Reports can hold private paths, so the file and its directory are open to their owner alone.
  EXPECT_EQ(testing::mode_of(logs() / names[0]), 0600);
  EXPECT_EQ(testing::mode_of(logs()), 0700);
  const std::string report = text_of(logs() / names[0]);
  EXPECT_NE(report.find("Mesaj   : " + message + "\n"), std::string::npos);
  EXPECT_NE(report.find("Konum   : app/x.cpp:42:17\n"), std::string::npos);
  EXPECT_NE(report.find("--- Çağrı yığını (backtrace) ---\n  #0 "), std::string::npos);

  ASSERT_EQ(captured_->errors.size(), 1u);
  EXPECT_EQ(captured_->errors[0],
            "PANIC: " + message + " @ app/x.cpp:42:17 (rapor: " + names[0] + ")");

  const json::Value entry = last_audit_entry();
  EXPECT_EQ(entry.at("action"), "helper_stopped");
  EXPECT_EQ(entry.at("success"), false);
  EXPECT_EQ(entry.at("file"), names[0]);
  const std::string audit_error = entry.at("error");
  // The limit is 200 characters with the prefix counted. "PANIC: kayıt bozuk: " takes 20, which
  // leaves 180 of the 250 x's before the dots. It counts characters and not bytes, as "ı" takes
  // two bytes.
  EXPECT_EQ(audit_error, "PANIC: kayıt bozuk: " + std::string(200 - 20, 'x') + "...");
  std::string stamp = entry.at("ts");
  // Indexes 13 and 16 are the colons in "2026-12-17T14:04:22.5Z". With them replaced, the audit
  // time must give the file's name, so both come from one reading of the clock.
  stamp.at(13) = stamp.at(16) = '-';
  EXPECT_EQ(names[0], "crash-" + stamp + ".log");
}

TEST_F(PanicReport, KeepsTheNewestTenReportsAndLeavesLogFilesAlone) {
  std::filesystem::create_directories(logs());
  for (int i = 10; i <= 20; ++i) {
    ASSERT_TRUE(file::write_all(logs() / ("crash-2000-01-" + std::to_string(i) + ".log"), {}));
  }
  // It lies in the same directory and is as old as the reports, but its name lacks the "crash-"
  // prefix, so pruning must pass it by.
  ASSERT_TRUE(file::write_all(logs() / "kalvex-rivadavu.2000-01-01.000.log", {}));
  handle_panic(PanicInfo{std::nullopt, std::nullopt});
  const auto names = crash_files();
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names.front(), "crash-2000-01-12.log");
  // The first ten characters of a report's name cannot tell new from old, so the newest name is
  // also compared with the latest of the prepared ones.
  EXPECT_TRUE(names.back().starts_with("crash-20") && names.back() != "crash-2000-01-20.log");
  EXPECT_TRUE(std::filesystem::exists(logs() / "kalvex-rivadavu.2000-01-01.000.log"));
  EXPECT_NE(text_of(logs() / names.back()).find("Mesaj   : bilinmeyen panic yükü\n"),
            std::string::npos);
  EXPECT_EQ(last_audit_entry().at("error"), "PANIC: bilinmeyen panic yükü");
}

std::string event_message(const testing::HttpSink::Request& r) {
  // The event is the JSON after the body's second newline; the two lines before it are skipped
  // unread.
  const std::size_t second = r.body.find('\n', r.body.find('\n') + 1);
  auto event = json::parse(std::string_view(r.body).substr(second + 1));
  return event ? event->value.at("message").at("formatted").get<std::string>() : "<none>";
}

TEST_F(PanicReport, ErrorReportIsScrubbedAndTheLocalFileIsNot) {
  testing::HttpSink sink;
  auto guard =
      telemetry::init_if_consented(telemetry::ConsentStatus::Accepted,
                                   "http://k@127.0.0.1:" + std::to_string(sink.port()) + "/5");
  ASSERT_TRUE(guard.has_value());
  handle_panic(PanicInfo{"cannot open /Users/ayse/Belgeler/gizli.pdf", "src/main.rs:3:9"});
  handle_panic(PanicInfo{std::nullopt, std::nullopt});
  ASSERT_TRUE(sink.wait_for(2, 5s));
  const auto requests = sink.requests();
  EXPECT_EQ(event_message(requests[0]),
            "panic at src/<file>.rs:3:9: cannot open /Users/<user>/Belgeler/<file>.pdf");
  EXPECT_EQ(event_message(requests[1]), "panic at <unknown location>: <non-string panic payload>");
  EXPECT_NE(requests[0].body.find("\"level\":\"fatal\""), std::string::npos);
  // The second call leaves a report without the path, so it is enough that one of the files holds
  // it unscrubbed.
  bool local_kept = false;
  for (const auto& name : crash_files()) {
    local_kept |=
        text_of(logs() / name).find("/Users/ayse/Belgeler/gizli.pdf") != std::string::npos;
  }
  EXPECT_TRUE(local_kept);
}

TEST(PanicReportWithoutHome, StillLogs) {
  // The result comes back as an exit code, 0 for success, so the lambda folds its checks into one
  // value instead of using test macros. Without a home the error line must still be logged once
  // and still name a report.
  EXPECT_EQ(testing::exit_code_without_home([] {
              auto captured = std::make_shared<CapturedLog>();
              log::install(log::Filter::at(log::Level::Info), {captured});
              handle_panic(PanicInfo{"x", std::nullopt});
              return captured->errors.size() == 1 &&
                             captured->errors[0].starts_with("PANIC: x @ bilinmiyor (rapor: crash-")
                         ? 0
                         : 1;
            }),
            0);
}

}  // namespace
}  // namespace kalvex::crash
