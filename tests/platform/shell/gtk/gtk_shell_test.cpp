// The GTK shell in a real view, under tests/support/gui-session: the test
// pages (pages/) run their scenarios and report what they saw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/file.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What one finished harness process left behind: its exit status and output, and the page's
// reports parsed from that output.
struct HarnessRun {
  testing::RunResult result;
  Json reports = Json::object();  // the page's reports by name
};

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs the harness on one page until it exits, then collects the reports from its standard output.
// The page has to call "finish" for the harness to end with 0; one that never does runs into the
// 60 second limit. Failures here are recorded without stopping the test, so the caller's own
// checks still run and can print the harness's log from stderr.
HarnessRun run_page(const std::string& page, std::vector<std::string> options = {}, Env env = {}) {
  // The harness takes its first argument as the page and looks for options only after it.
  options.insert(options.begin(), page);
  auto result =
      testing::run(std::string(KALVEX_BIN_DIR) + "/shell-gtk-harness", options,
                   {.env = std::move(env), .input = {}, .timeout = std::chrono::seconds(60)});
  EXPECT_TRUE(result) << (result ? "" : result.error());
  HarnessRun run{result ? std::move(*result) : testing::RunResult{}};
  std::istringstream lines(run.result.out);
  for (std::string line; std::getline(lines, line);) {
    // With exceptions off, a line that is not JSON gives a discarded value, which contains nothing
    // and is skipped, as is the {"ready":true} line. A name reported twice keeps its last value.
    const Json parsed = Json::parse(line, nullptr, false);
    if (parsed.contains("report"))
      run.reports[parsed["report"].get<std::string>()] = parsed["value"];
  }
  EXPECT_EQ(run.result.status.code, 0) << run.result.err;
  return run;
}

TEST(GtkShellView, AnswersACallWithItsValue) {
  const HarnessRun run = run_page("index.html#roundtrip");
  // The letters outside ASCII show that the text survives the way to the shell and back.
  EXPECT_EQ(run.reports["echo"], Json::parse(R"({"text":"İmza ğüşöç","n":7})")) << run.result.err;
}

TEST(GtkShellView, DeliversChannelMessagesInOrderThenTheEndThenTheReply) {
  const HarnessRun run = run_page("index.html#channel");
  const Json& channel = run.reports["channel"];
  // The harness's stream command sends from a thread of its own and resolves with "done" only
  // after the last message, so the order has to survive the change of threads.
  EXPECT_EQ(channel["reply"], "done") << run.result.err;
  EXPECT_EQ(channel["count"], 10000);
  EXPECT_EQ(channel["inOrder"], true);
  EXPECT_EQ(channel["end"], Json::parse(R"({"n":10000,"after":10000})"));
}

TEST(GtkShellView, SendsEventsOnlyWhileThePageListens) {
  const HarnessRun run = run_page("index.html#events");
  // The harness's emit command resolves with null whether or not an event was delivered, so the
  // page's own counts are the evidence.
  EXPECT_EQ(run.reports["events"], Json::parse(R"({"alpha":1,"beta":0})")) << run.result.err;
}

TEST(GtkShellView, RefusesShellCommandsOutsideTheGrantsAndUnknownCommands) {
  const HarnessRun run = run_page("index.html#acl");
  // Only the last command gets past the access check to the handlers, where none knows it. The
  // different texts tell a refusal from a missing command.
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
  // The whole array is compared, so a further violation of any directive fails the test too.
  EXPECT_EQ(seen["violations"],
            Json::parse(R"([{"blocked":"http://127.0.0.1:9/blocked","directive":"connect-src"}])"));
  // Browsers offer crypto.subtle and randomUUID only in a secure context, so the digest and the
  // UUID below depend on the kalvex scheme counting as one.
  EXPECT_EQ(seen["secure"], true);
  EXPECT_EQ(seen["digest"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(seen["uuid"], true);
}

TEST(GtkShellView, KeepsLocalStorageAcrossARestart) {
  // The first process has ended before the second starts, so the value can only come from what was
  // stored outside the process.
  EXPECT_EQ(run_page("index.html#storeValue").reports["stored"], "değer");
  const HarnessRun again = run_page("index.html#readValue");
  EXPECT_EQ(again.reports["read"], "değer") << again.result.err;
}

// The first process ends with 0 once the second has started; both print to
// the same output, which the run reads to its end.
TEST(GtkShellView, RestartStartsTheProgramAgainWithItsArguments) {
  // The harness's test commands include no restart, so the application's own dispatcher has to be
  // switched on to answer it.
  const HarnessRun run = run_page("index.html#restart", {"--app-commands"});
  EXPECT_EQ(run.reports["restarting"], true) << run.result.err;
  EXPECT_EQ(run.reports["restarted"], true) << run.result.err;
}

TEST(GtkShellView, StaysOnItsPageWhateverThePageTries) {
  const HarnessRun run = run_page("index.html#navigate");
  const Json& seen = run.reports["navigate"];
  // Compared down to the fragment, so a move to another page of the application would fail as
  // well.
  EXPECT_EQ(seen["href"], "kalvex://app/index.html#navigate") << run.result.err;
  EXPECT_EQ(seen["opened"], false);
}

TEST(GtkShellView, SendsALargeReplyByEvaluationOrServesItOnceByFetch) {
  // Without the option the harness sets the threshold to SIZE_MAX, so a reply of 2 MiB (2 * 1024 *
  // 1024 = 2097152) still goes by evaluation.
  const HarnessRun evaluated = run_page("index.html#big");
  EXPECT_EQ(evaluated.reports["big"]["length"], 2097152) << evaluated.result.err;
  EXPECT_EQ(evaluated.reports["big"]["fetched"], false);

  // The option brings the threshold down to 1 MiB, and the same reply is now over it.
  const HarnessRun fetched = run_page("index.html#big", {"--fetch-large-replies"});
  const Json& seen = fetched.reports["big"];
  EXPECT_EQ(seen["length"], 2097152) << fetched.result.err;
  EXPECT_EQ(seen["fetched"], true);
  EXPECT_TRUE(seen["again"].contains("err")) << seen.dump();  // served once
}

// The report's bytes land where the save dialog said; a cancelled dialog
// writes nothing, and the page stays where it was.
using ShellDownload = testing::TempDirTest;

TEST_F(ShellDownload, SavesAnObjectAddressOfOurPagesWhereTheSaveDialogSays) {
  // A folder of its own, apart from the answers file, so that the listing below holds nothing but
  // what the downloads wrote.
  const auto out = dir_ / "out";
  fs::create_directory(out);
  // One answer per line, in the order the dialogs open: the first download gets a path, the second
  // is cancelled.
  ASSERT_TRUE(
      file::write_all(dir_ / "answers", as_bytes((out / "rapor.csv").string() + "\ncancel\n")));
  const HarnessRun run =
      run_page("index.html#download", {}, {{"KALVEX_DIALOG_ANSWERS", (dir_ / "answers").string()}});
  const Json& seen = run.reports["download"];
  EXPECT_EQ(seen["address"], "blob:kalvex://app/") << run.result.err;
  EXPECT_EQ(seen["href"], "kalvex://app/index.html#download");
  const auto saved = file::read_all(out / "rapor.csv");
  ASSERT_TRUE(saved) << run.result.err;
  // Compared byte for byte: the byte order mark and the CRLF line ends must arrive unchanged.
  EXPECT_EQ(as_text(*saved), "\xEF\xBB\xBFsira;dosya_adi\r\n1;İmza ğüşöç.pdf\r\n");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(out)) written.push_back(entry.path().filename());
  EXPECT_EQ(written, std::vector<std::string>{"rapor.csv"});
  // The missing second file alone would not prove a cancelled dialog, since a download that never
  // began leaves none either; the log tells them apart.
  EXPECT_NE(run.result.err.find("download cancelled"), std::string::npos) << run.result.err;
}

TEST(GtkShellView, AnswersThePageFileInputFromTheDialogHook) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kalvex-file-input-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path picture = dir / "kaşe.png";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // harness starts; the answers file below relies on the same.
  std::ofstream(picture) << "görsel";
  std::ofstream(dir / "answers") << picture.string() << "\ncancel\n";
  const HarnessRun run =
      run_page("index.html#fileInput", {}, {{"KALVEX_DIALOG_ANSWERS", (dir / "answers").string()}});
  const Json& seen = run.reports["fileInput"];
  EXPECT_EQ(seen["first"], Json::parse(R"({"name":"kaşe.png","text":"görsel"})")) << run.result.err;
  // The second dialog was answered with "cancel", which the page reports as null.
  EXPECT_EQ(seen["second"], nullptr);
  // Reached even when a check above fails, because this test uses EXPECT and no ASSERT.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kalvex::shell
