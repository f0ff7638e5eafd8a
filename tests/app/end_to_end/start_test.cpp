// Starting the application: the splash first, then main maximised once the
// page has said it is ready, with the program's icon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

#include "tests/app/end_to_end/driven_app.hpp"

namespace kalvex::testing {
namespace {

TEST(ApplicationStart, ShowsTheSplashThenMainMaximisedWithTheIcon) {
  DrivenApp app;
  const auto ready = app.wait_until_ready();
  std::cout << "from start to app_ready: " << ready.count() << " ms\n";

  const std::string output = app.output();
  const auto splash = output.find(R"(window mapped window="splash")");
  ASSERT_NE(splash, std::string::npos) << "the splash was never shown";
  EXPECT_LT(splash, output.find(R"(window mapped window="main")"));

  const auto rect = app.page().window_rect();
  const auto screen = app.page().execute("return [screen.availWidth, screen.availHeight];");
  const int width = rect.at("width"), height = rect.at("height");
  EXPECT_GE(width, 980);
  EXPECT_GE(height, 660);
  // Maximised: the window fills the area the window manager leaves free,
  // its frame aside.
  EXPECT_GE(width, screen.at(0).get<int>() - 16) << rect.dump();
  EXPECT_GE(height, screen.at(1).get<int>() - 64) << rect.dump();
  // The page itself, not a built-in stand-in: its menu bar is there.
  EXPECT_EQ(app.page().text(app.page().find(By::css(".menubar__title"), std::chrono::seconds(10))),
            "Dosya");
  EXPECT_THAT(window_property("Kalvex Masaüstü", "_NET_WM_ICON"),
              ::testing::HasSubstr("Icon (32 x 32)"));
  app.screenshot("main");
}

}  // namespace
}  // namespace kalvex::testing
