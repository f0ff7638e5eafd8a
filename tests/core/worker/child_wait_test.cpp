#include "core/worker/child_wait.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "tests/support/captured_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::worker {
namespace {

using namespace std::chrono_literals;

// The children here sleep 20 s or more past their 1 s limit: ending well
// before that shows the limit acted, whatever a loaded machine adds to
// starting, killing and reaping them.
constexpr auto kWellBeforeTheChildEnds = 10s;

process::Child shell(const std::string& script) {
  auto child = process::Child::spawn({"/bin/sh", {"-c", script}, {}, true});
  EXPECT_TRUE(child) << child.error().text;
  return std::move(*child);
}

std::string stdout_of(const ChildWait& outcome) {
  if (const auto* e = std::get_if<ChildExited>(&outcome)) return std::string(e->out.view());
  if (const auto* t = std::get_if<ChildTimedOut>(&outcome)) return std::string(t->out.view());
  return {};
}

TEST(WaitChildCollecting, CollectsStatusAndBothStreamsBeyondAPipesCapacity) {
  auto child = shell("head -c 300000 /dev/zero; echo oops >&2; exit 7");
  const auto outcome = wait_child_collecting(child, 5s, "\"big\"");
  const auto* exited = std::get_if<ChildExited>(&outcome);
  ASSERT_NE(exited, nullptr);
  EXPECT_EQ(exited->status.code, 7);
  EXPECT_EQ(exited->out.size(), 300000u);
  EXPECT_EQ(exited->err.view(), "oops\n");
}

TEST(WaitChildCollecting, ClosesStdinSoAReaderSeesEndOfFile) {
  auto child = shell("cat");
  ASSERT_TRUE(child.write_stdin(as_bytes("piped")));
  const auto outcome = wait_child_collecting(child, 5s, "\"cat\"");
  EXPECT_EQ(stdout_of(outcome), "piped");
}

TEST(WaitChildCollecting, KillsAChildThatOutlivesTheLimitAndKeepsItsOutput) {
  testing::CapturedLog log;
  auto child = shell("echo started; exec sleep 30");
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = wait_child_collecting(child, 1s, "\"sleeper\" (list)");
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheChildEnds);
  const auto* timed_out = std::get_if<ChildTimedOut>(&outcome);
  ASSERT_NE(timed_out, nullptr);
  EXPECT_EQ(timed_out->out.view(), "started\n");
  EXPECT_EQ(log.messages(log::Level::Warn),
            std::vector<std::string>{
                "subprocess \"sleeper\" (list) exceeded 1s without exiting — killing it (likely "
                "blocked in a native PKCS#11 call, e.g. no reader present or the token was "
                "removed mid-call)"});
  EXPECT_TRUE(std::holds_alternative<ChildTimedOut>(
      wait_child_collecting(child = shell("exec sleep 30"), 1s, "again")));
}

// A child that prints without pause is ended once a stream passes the cap,
// long before its time limit, whichever stream it floods; output up to the
// cap is still an ordinary answer.
TEST(WaitChildCollecting, EndsAChildWhoseOutputPassesTheCap) {
  struct Case {
    std::string script;
    std::optional<std::string_view> overflowed;  // none: an ordinary exit
  };
  const Case cases[] = {
      {"exec yes", "stdout"},
      {"exec yes >&2", "stderr"},
      {"head -c " + std::to_string(kKeptOutputCap) + " /dev/zero", std::nullopt},
      {"head -c " + std::to_string(kKeptOutputCap + 1) + " /dev/zero", "stdout"},
  };
  for (const auto& c : cases) {
    testing::CapturedLog log;
    auto child = shell(c.script);
    const auto outcome = wait_child_collecting(child, 60s, "\"noisy\"");
    if (!c.overflowed) {
      const auto* exited = std::get_if<ChildExited>(&outcome);
      ASSERT_NE(exited, nullptr) << c.script;
      EXPECT_EQ(exited->out.size(), kKeptOutputCap);
      continue;
    }
    const auto* too_large = std::get_if<ChildOutputTooLarge>(&outcome);
    ASSERT_NE(too_large, nullptr) << c.script;
    EXPECT_EQ(too_large->stream, *c.overflowed);
    EXPECT_EQ(
        output_too_large_text("sign-worker", *too_large),
        "sign-worker output exceeded 1048576 bytes on " + std::string(*c.overflowed) + " — killed");
    EXPECT_EQ(log.messages(log::Level::Warn),
              std::vector<std::string>{"subprocess \"noisy\" wrote more than 1048576 bytes to " +
                                       std::string(*c.overflowed) + " — ended, output dropped"});
  }
}

// A grandchild in a session of its own escapes the kill and keeps the pipes
// open; the readers are cut off after their grace period instead of waiting
// for it.
TEST(WaitChildCollecting, DoesNotWaitForADetachedGrandchildHoldingThePipes) {
  testing::TempDir dir;
  const auto pid_file = dir / "daemon.pid";
  for (const std::string ending : {"exit 0", "exec sleep 30"}) {
    auto child = shell("echo before; setsid sh -c 'echo $$ > " + pid_file.string() +
                       "; exec sleep 20' & " + ending);
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = wait_child_collecting(child, 1s, "\"forks a daemon\"");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheChildEnds) << ending;
    EXPECT_EQ(stdout_of(outcome), "before\n") << ending;
    std::ifstream pid_in(pid_file);
    pid_t daemon = 0;
    if (pid_in >> daemon && daemon > 0) ::kill(daemon, SIGKILL);
  }
}

}  // namespace
}  // namespace kalvex::worker
