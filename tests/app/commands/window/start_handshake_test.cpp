/*
 * Checks the fallback that shows the main window when the page does not report itself ready in
 * time. Both tests start from a visible splash and a hidden main window and share one ready flag
 * with the code under test. The shell has to be pumped for window changes to take effect, so the
 * tests pump before they look.
 */
#include "app/commands/window/start_handshake.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "platform/shell/headless/headless_shell.hpp"
#include "tests/support/captured_log.hpp"

namespace kalvex::commands::window {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kWatchdogLine =
    "frontend app_ready not received in time — forcing main window";

shell::WindowDef window_def(std::string label, bool visible) {
  shell::WindowDef def;
  def.label = std::move(label);
  def.visible = visible;
  return def;
}

class Watchdog : public ::testing::Test {
 protected:
  void SetUp() override { shell_.start(); }

  // Starts the watchdog (it runs once, after 50 ms) and waits until main is
  // shown.
  void let_the_watchdog_run() {
    ASSERT_TRUE(start_watchdog(shell_, ready_, 50ms));
    // Waits for the focus and not just for visibility, so that both have happened when the tests
    // check them.
    shell_.pump_until([this] { return shell_.window("main")->focused; }, 30s);
    std::this_thread::sleep_for(100ms);  // a second error line would come now
    shell_.pump();
  }

  testing::CapturedLog log_;
  shell::HeadlessShell shell_{{window_def("splash", true), window_def("main", false)}};
  std::atomic<bool> ready_{false};
};

TEST_F(Watchdog, ShowsMainOnceWithOneErrorLineWhenThePageNeverCalled) {
  let_the_watchdog_run();
  EXPECT_EQ(log_.messages(log::Level::Error), std::vector<std::string>{std::string(kWatchdogLine)});
  EXPECT_TRUE(shell_.window("main")->visible);
  EXPECT_TRUE(shell_.window("main")->focused);
  EXPECT_FALSE(shell_.window("splash")->open);
  EXPECT_FALSE(ready_);  // the watchdog does not set the flag
}

TEST_F(Watchdog, DoesNothingAfterAppReady) {
  mark_ready_and_show(shell_, ready_);
  shell_.pump();
  ASSERT_TRUE(start_watchdog(shell_, ready_, 50ms));
  // The condition never holds, so this pumps for the full 500 ms, ten times the watchdog's delay,
  // and a late error line would be caught.
  shell_.pump_until([] { return false; }, 500ms);
  EXPECT_TRUE(log_.messages(log::Level::Error).empty());
  EXPECT_TRUE(shell_.window("main")->visible);
}

}  // namespace
}  // namespace kalvex::commands::window
