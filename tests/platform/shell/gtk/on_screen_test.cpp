// What the user sees of the application's windows on the screen of
// tests/support/gui-session (1920 × 1080): the splash's first paint and the
// main window on its monitor, read back from the X server by window-capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/gui_program.hpp"
#include "tests/support/run.hpp"

namespace kalvex::shell {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

constexpr char kMainTitle[] = "Kalvex Masaüstü";

// The window's geometry and colour count, or nothing while no such window is
// mapped; with `png` its pixels are written there as well.
std::optional<Json> capture(const std::string& title, const std::string& png = "") {
  std::vector<std::string> args{title};
  if (!png.empty()) args.push_back(png);
  const auto result = testing::run(std::string(KALVEX_BIN_DIR) + "/window-capture", args,
                                   {.env = {}, .input = {}, .timeout = 10s});
  if (!result || !result->status.success()) return std::nullopt;
  return Json::parse(result->out);
}

std::string output_file(const std::string& name) {
  const auto folder = std::filesystem::path(KALVEX_BIN_DIR).parent_path() / "test-output";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

void close_main(testing::GuiProgram& program) {
  ASSERT_TRUE(program.close_window(kMainTitle)) << program.log();
  EXPECT_EQ(program.wait().code, 0) << program.log();
}

TEST(SplashOnScreen, ShowsItsWordmarkSpinnerAndHintFromItsFirstPaint) {
  testing::GuiProgram app("kalvex-vivu-vevar", {});
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(app.wait_for_log(R"(window mapped window="splash")", 30s)) << app.log();
  // Captured until it closes: a window the view has not painted yet is one
  // colour; the first painted capture must already hold the whole splash.
  std::optional<Json> first_painted;
  const std::string shot = output_file("splash-first-paint.png");
  for (auto until = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < until;) {
    const auto seen = capture("Kalvex", shot);
    if (!seen) break;
    if ((*seen)["colours"] > 1) {
      first_painted = seen;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(first_painted.has_value()) << "the splash closed before its view painted\n"
                                         << app.log();
  // The wordmark's blue, the spinner, two grey texts, anti-aliased: dozens
  // of colours; a blank page is one.
  EXPECT_GT((*first_painted)["colours"].get<int>(), 20) << first_painted->dump() << " " << shot;
  EXPECT_EQ((*first_painted)["width"], 420);
  EXPECT_EQ((*first_painted)["height"], 280);
  ASSERT_TRUE(app.wait_for_log(R"(window mapped window="main")", 30s)) << app.log();
  close_main(app);
}

// With and without GDK_SCALE, main covers the monitor it opens on, however
// large its minimum would be in device pixels.
TEST(MainWindowOnScreen, FillsTheWorkAreaOfItsMonitorAtEveryScale) {
  for (const char* scale : {"1", "2"}) {
    SCOPED_TRACE(std::string("GDK_SCALE=") + scale);
    testing::GuiProgram harness("shell-gtk-harness", {"index.html#appReady", "--splash", "--app"},
                                {{"GDK_SCALE", scale}});
    ASSERT_TRUE(harness.started());
    ASSERT_TRUE(harness.wait_for_log(R"(window mapped window="main")", 30s)) << harness.log();
    std::optional<Json> seen;
    for (int i = 0; i < 100 && !seen; ++i, std::this_thread::sleep_for(50ms))
      seen = capture(kMainTitle);
    ASSERT_TRUE(seen.has_value());
    if (std::string(scale) == "2") capture(kMainTitle, output_file("main-window-scale-2.png"));
    EXPECT_EQ((*seen)["x"], 0) << seen->dump();
    EXPECT_EQ((*seen)["y"], 0);
    EXPECT_EQ((*seen)["width"], (*seen)["screen_width"]);
    EXPECT_EQ((*seen)["height"], (*seen)["screen_height"]);
    close_main(harness);
  }
}

}  // namespace
}  // namespace kalvex::shell
