// The start-up handshake of the application's shell assembly (its commands,
// setup step and watchdog) on the GTK shell, with the test pages.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/gui_program.hpp"

namespace kalvex::shell {
namespace {

using namespace std::chrono_literals;

constexpr char kWatchdogLine[] = "frontend app_ready not received in time — forcing main window";
constexpr char kSplashMapped[] = R"(window mapped window="splash")";
constexpr char kMainMapped[] = R"(window mapped window="main")";

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Closing main (the splash is gone by then) ends the process with 0, and
// nothing it started is left.
void expect_closing_main_ends_everything(testing::GuiProgram& harness) {
  ASSERT_TRUE(harness.close_window("Kalvex Masaüstü")) << "no main window to close";
  EXPECT_EQ(harness.wait().code, 0) << harness.log();
  EXPECT_TRUE(harness.left_no_process(10s)) << "a child of the shell is left";
}

TEST(ApplicationStart, ShowsTheSplashThenMainWhenThePageIsReady) {
  testing::GuiProgram harness("shell-gtk-harness", {"index.html#appReady", "--splash", "--app"});
  ASSERT_TRUE(harness.started());
  ASSERT_TRUE(harness.wait_for_log(kSplashMapped, 30s)) << harness.log();
  ASSERT_TRUE(harness.wait_for_log(kMainMapped, 30s)) << harness.log();
  // Past the watchdog's 8 seconds, it has stayed quiet.
  const auto since_start = std::chrono::steady_clock::now() - harness.started_at();
  harness.wait_for_log(kWatchdogLine,
                       std::chrono::duration_cast<std::chrono::milliseconds>(9s - since_start));
  EXPECT_EQ(count_of(harness.log(), kWatchdogLine), 0u) << harness.log();
  expect_closing_main_ends_everything(harness);
}

TEST(ApplicationStart, ShowsMainAfterOneWatchdogLineWhenThePageNeverSaysReady) {
  testing::GuiProgram harness("shell-gtk-harness", {"index.html#silent", "--splash", "--app"});
  ASSERT_TRUE(harness.started());
  ASSERT_TRUE(harness.wait_for_log(kSplashMapped, 30s)) << harness.log();
  ASSERT_TRUE(harness.wait_for_log(kWatchdogLine, 30s)) << harness.log();
  EXPECT_GE(std::chrono::steady_clock::now() - harness.started_at(), 8s);
  ASSERT_TRUE(harness.wait_for_log(kMainMapped, 10s)) << harness.log();
  expect_closing_main_ends_everything(harness);
  EXPECT_EQ(count_of(harness.log(), kWatchdogLine), 1u) << harness.log();
}

}  // namespace
}  // namespace kalvex::shell
