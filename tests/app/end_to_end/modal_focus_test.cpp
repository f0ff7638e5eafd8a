// Keyboard focus in a modal dialog of the real window: WebKitGTK names the
// keys as X11 gives them, so Shift+Tab is tried here and not only in Chromium.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/end_to_end/driven_app.hpp"

namespace kalvex::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kShiftTab = {"\uE008", "\uE004"};

constexpr char kFocusInDialog[] =
    "const active = document.activeElement;"
    "return active !== null && active !== document.body && active.closest('[role=dialog]') !== "
    "null;";

// Closes the dialog the start may have opened (the driver set-up wizard on a
// machine without a card driver), so the page is free for the scenario.
void close_start_dialogs(WebDriver& page) {
  page.wait_until("return document.querySelector('.token-panel, .side-panel__note') !== null;", 30s,
                  "the side panel's token section");
  for (int i = 0; i < 20 && page.exists("[role=dialog] .button--primary"); ++i) {
    page.click(page.find("[role=dialog] .button--primary", 1s));
    std::this_thread::sleep_for(200ms);
  }
}

TEST(ModalDialogs, ShiftTabInAboutNeverLeavesTheDialog) {
  DrivenApp app;
  app.wait_until_ready();
  WebDriver& page = app.page();
  std::this_thread::sleep_for(1s);  // the start's own checks open their dialogs first
  close_start_dialogs(page);

  page.click(page.find(".menubar__menu:nth-child(5) > .menubar__title", 10s));
  page.click(page.find(".menubar__dropdown .menubar__item--separated", 5s));
  page.find("[role=dialog][aria-modal=true]", 10s);
  page.execute(
      "window.__keys = [];"
      "document.addEventListener('keydown', (e) => window.__keys.push([e.key, e.code, e.keyCode, "
      "e.shiftKey]), true);");
  for (int i = 0; i < 3; ++i) {
    page.press(kShiftTab);
    page.wait_until(kFocusInDialog, 2s,
                    "the focus in the dialog after Shift+Tab " + std::to_string(i + 1));
  }
  std::cout << "keydown as the page saw it: " << page.execute("return window.__keys;").dump()
            << "\n";
  // Behind the dialog the page is inert: the side panel takes no focus.
  EXPECT_EQ(
      page.execute("return document.querySelector('.side-panel').closest('[inert]') !== null;"),
      true);
  app.screenshot("about-after-shift-tab");
}

}  // namespace
}  // namespace kalvex::testing
