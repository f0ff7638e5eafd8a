#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/child.hpp"
#include "tests/support/webdriver.hpp"

namespace kalvex::testing {

// Variables set (value) or removed (none) for the program.
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The application as a user meets it: started by WebKitWebDriver with
// --automation inside the test's gui-session (its own X display with a window
// manager, D-Bus session and HOME), under the environment a scenario adds.
// Everything the program writes (its log on standard error, the page's
// console on standard output) goes to the test's output folder; a test that
// fails keeps it there with the program's log folder, one that passes keeps
// only its screenshots.
class DrivenApp {
 public:
  explicit DrivenApp(const Env& env = {});
  DrivenApp(const DrivenApp&) = delete;
  DrivenApp& operator=(const DrivenApp&) = delete;
  ~DrivenApp();

  WebDriver& page() { return *page_; }

  // Waits until the page has said it is ready: main mapped (the shell maps it
  // on app_ready), the splash gone. Gives the time from the driver's start
  // to main's mapping.
  std::chrono::milliseconds wait_until_ready();
  // Whether the program's output holds `part` by now.
  bool output_holds(const std::string& part) const;
  std::string output() const;

  // Saves the window's screenshot as <name>.png in the output folder.
  void screenshot(const std::string& name);
  // The same a moment after the page changed: a picture taken at once may
  // show the frame before. Only the picture waits; every check waits for its
  // own condition.
  void settled_screenshot(const std::string& name);
  // Ends the session and with it the program, which then leaves the
  // gui-session's HOME for the next start.
  void stop();

  // The test's own folder of results, emptied when the test starts.
  static std::filesystem::path output_folder();

 private:
  std::filesystem::path output_file_;
  std::filesystem::path home_;
  std::optional<process::Child> driver_;
  std::optional<WebDriver> page_;
  std::chrono::steady_clock::time_point started_at_;
};

// Whether a top-level window titled `title` exists on the display.
bool window_exists(const std::string& title);
// What xprop says of the property of the window titled `title`.
std::string window_property(const std::string& title, const std::string& property);

}  // namespace kalvex::testing
