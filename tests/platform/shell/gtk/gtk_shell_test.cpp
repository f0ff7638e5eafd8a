// The GTK shell in a real view, under tests/support/gui-session: the test
// pages (pages/) run their scenarios and report what they saw.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/child.hpp"
#include "platform/process/pipe_reader.hpp"
#include "tests/support/run.hpp"

namespace kalvex::shell {
namespace {

using Json = nlohmann::json;

struct HarnessRun {
  testing::RunResult result;
  Json reports = Json::object();  // the page's reports by name
};

HarnessRun run_page(const std::string& page, std::vector<std::string> options = {}) {
  options.insert(options.begin(), page);
  auto result = testing::run(std::string(KALVEX_BIN_DIR) + "/shell-gtk-harness", options,
                             {.env = {}, .input = {}, .timeout = std::chrono::seconds(60)});
  EXPECT_TRUE(result) << (result ? "" : result.error());
  HarnessRun run{result ? std::move(*result) : testing::RunResult{}};
  std::istringstream lines(run.result.out);
  for (std::string line; std::getline(lines, line);) {
    const Json parsed = Json::parse(line, nullptr, false);
    if (parsed.contains("report"))
      run.reports[parsed["report"].get<std::string>()] = parsed["value"];
  }
  EXPECT_EQ(run.result.status.code, 0) << run.result.err;
  return run;
}

TEST(GtkShellView, AnswersACallWithItsValue) {
  const HarnessRun run = run_page("index.html#roundtrip");
  EXPECT_EQ(run.reports["echo"], Json::parse(R"({"text":"İmza ğüşöç","n":7})")) << run.result.err;
}

TEST(GtkShellView, DeliversChannelMessagesInOrderThenTheEndThenTheReply) {
  const HarnessRun run = run_page("index.html#channel");
  const Json& channel = run.reports["channel"];
  EXPECT_EQ(channel["reply"], "done") << run.result.err;
  EXPECT_EQ(channel["count"], 10000);
  EXPECT_EQ(channel["inOrder"], true);
  EXPECT_EQ(channel["end"], Json::parse(R"({"n":10000,"after":10000})"));
}

TEST(GtkShellView, SendsEventsOnlyWhileThePageListens) {
  const HarnessRun run = run_page("index.html#events");
  EXPECT_EQ(run.reports["events"], Json::parse(R"({"alpha":1,"beta":0})")) << run.result.err;
}

TEST(GtkShellView, RefusesShellCommandsOutsideTheGrantsAndUnknownCommands) {
  const HarnessRun run = run_page("index.html#acl");
  EXPECT_EQ(run.reports["acl"], Json::parse(R"({
      "dialog": {"err": "Command plugin:dialog|open not allowed by ACL"},
      "window": {"err": "Command plugin:window|close not allowed by ACL"},
      "unknown": {"err": "Command no_such_command not found"}})"))
      << run.result.err;
}

TEST(GtkShellView, ThePolicyBlocksInlineScriptsAndOtherOriginsButNotWebCrypto) {
  const HarnessRun run = run_page("index.html#security");
  const Json& seen = run.reports["security"];
  EXPECT_EQ(seen["inline"], false) << run.result.err;  // the page's inline script never ran
  EXPECT_TRUE(seen["fetched"].contains("err")) << seen.dump();
  EXPECT_EQ(seen["violations"],
            Json::parse(R"([{"blocked":"http://127.0.0.1:9/blocked","directive":"connect-src"}])"));
  EXPECT_EQ(seen["secure"], true);
  EXPECT_EQ(seen["digest"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(seen["uuid"], true);
}

TEST(GtkShellView, KeepsLocalStorageAcrossARestart) {
  EXPECT_EQ(run_page("index.html#storeValue").reports["stored"], "değer");
  const HarnessRun again = run_page("index.html#readValue");
  EXPECT_EQ(again.reports["read"], "değer") << again.result.err;
}

TEST(GtkShellView, StaysOnItsPageWhateverThePageTries) {
  const HarnessRun run = run_page("index.html#navigate");
  const Json& seen = run.reports["navigate"];
  EXPECT_EQ(seen["href"], "kalvex://app/index.html#navigate") << run.result.err;
  EXPECT_EQ(seen["opened"], false);
}

TEST(GtkShellView, SendsALargeReplyByEvaluationOrServesItOnceByFetch) {
  const HarnessRun evaluated = run_page("index.html#big");
  EXPECT_EQ(evaluated.reports["big"]["length"], 2097152) << evaluated.result.err;
  EXPECT_EQ(evaluated.reports["big"]["fetched"], false);

  const HarnessRun fetched = run_page("index.html#big", {"--fetch-large-replies"});
  const Json& seen = fetched.reports["big"];
  EXPECT_EQ(seen["length"], 2097152) << fetched.result.err;
  EXPECT_EQ(seen["fetched"], true);
  EXPECT_TRUE(seen["again"].contains("err")) << seen.dump();  // served once
}

// Lines of a running program's standard output, read as they come.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, or none at the end of the stream or past the deadline.
  std::optional<std::string> next(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd poll_fd{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0) {
        return std::nullopt;
      }
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

bool process_group_gone(int group, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (::kill(-group, 0) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return errno == ESRCH;
}

TEST(GtkShellLifecycle, ClosingTheLastWindowEndsTheLoopWithZeroAndLeavesNoProcess) {
  auto child = process::Child::spawn({.program = std::string(KALVEX_BIN_DIR) + "/shell-gtk-harness",
                                      .args = {"index.html#stay", "--splash"},
                                      .env = {{"KALVEX_LOG", "info,shell::gtk=debug"}},
                                      .pipe_stdin = false});
  ASSERT_TRUE(child) << display(child.error());
  process::PipeReader err(child->release_stderr(), std::size_t{16} << 20);
  LineReader out(child->stdout_fd());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool shown = false;
  while (const auto line = out.next(deadline)) {
    if (line->find(R"("report":"shown")") != std::string::npos) {
      shown = true;
      break;
    }
  }
  ASSERT_TRUE(shown) << "the page never reported";

  auto closed = testing::run(std::string(KALVEX_BIN_DIR) + "/close-window", {"Kalvex Masaüstü"});
  ASSERT_TRUE(closed && closed->status.success()) << "no main window to close";
  const int group = child->pid();
  const process::ExitStatus status = child->wait();
  const std::string log(err.finish(std::chrono::seconds(5)).view());
  EXPECT_EQ(status.code, 0) << log;
  EXPECT_TRUE(process_group_gone(group, std::chrono::seconds(10)))
      << "a child of the shell is left";

  // The splash was on screen first and went when the page said it was ready.
  const auto splash = log.find(R"(window mapped window="splash")");
  const auto main = log.find(R"(window mapped window="main")");
  ASSERT_NE(splash, std::string::npos) << log;
  ASSERT_NE(main, std::string::npos) << log;
  EXPECT_LT(splash, main);
}

}  // namespace
}  // namespace kalvex::shell
