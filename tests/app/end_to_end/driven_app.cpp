/*
 * Runs the application under WebKitWebDriver for one test: the constructor starts the driver on a
 * loopback port, waits for its status answer and only then opens the session that launches the
 * program. The output of both goes to one log file, and that file is what readiness is judged by,
 * together with the window titles xwininfo lists. The destructor goes the other way, session first
 * and driver second, and keeps or removes the log depending on whether the test is failing.
 * Failures surface as WebDriverError, which ends the test body.
 */
#include "tests/app/end_to_end/driven_app.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "base/file.hpp"
#include "tests/support/run.hpp"

namespace kalvex::testing {

namespace {

using namespace std::chrono_literals;

// Searched for verbatim in the output file, so a change to this log line in the program makes
// wait_until_ready run into its 60 s deadline.
constexpr char kMainMapped[] = R"(window mapped window="main")";
constexpr char kWatchdogLine[] = "frontend app_ready not received in time";
constexpr char kSplashTitle[] = "Kalvex";

// A port of 127.0.0.1 that nothing listens on at this moment.
int free_port() {
  // The port stays 0 from the zeroed address, which lets the kernel choose a free one; getsockname
  // then reads back which. The socket is closed before returning because the driver has to bind
  // the port itself.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    throw WebDriverError("no free port for the driver");
  }
  ::close(fd);
  // The port is stored in network byte order. Without ntohs, 8080 (0x1F90) would read as 36895
  // (0x901F) on a little-endian machine.
  return ntohs(addr.sin_port);
}

// A file that cannot be opened gives an empty string and no error, so a search in it simply finds
// nothing.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits until the driver answers its status request.
void wait_for_driver(const std::string& url, process::Child& driver) {
  http::Options options;
  options.user_agent = "kalvex-tests";
  // Caps a single status request. The 20 s deadline is looked at between requests, so one that
  // hangs must end by itself.
  options.total_timeout = 2s;
  auto client = http::Client::create(options);
  http::Request status_request;
  status_request.url = url + "/status";
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    // A driver that has exited will not answer any more; asking first reports that at once instead
    // of after 20 s.
    if (driver.try_wait()) throw WebDriverError("WebKitWebDriver ended at its start");
    // A refused connection is normal while the driver is not listening yet: a failed send and a
    // status other than 200 are both tried again after 100 ms.
    const auto status = client->send(status_request);
    if (status && status->status == 200) return;
    std::this_thread::sleep_for(100ms);
  }
  throw WebDriverError("WebKitWebDriver did not answer within 20 s");
}

// Both halves are needed. An exception thrown in the test body destroys DrivenApp while it
// unwinds, before GoogleTest has caught it and recorded a failure; HasFailure covers failed EXPECT
// and ASSERT checks.
bool test_failing() { return std::uncaught_exceptions() > 0 || ::testing::Test::HasFailure(); }

}  // namespace

// Needs a running test, as current_test_info gives null outside one. The folder is named after
// suite and test, such as ModalDialogs.ShiftTabInAboutNeverLeavesTheDialog.
std::filesystem::path DrivenApp::output_folder() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto folder = std::filesystem::path(KALVEX_TEST_OUTPUT_DIR) /
                      (std::string(test->test_suite_name()) + "." + test->name());
  // The initializer of a static runs once per process, so a second DrivenApp or a later screenshot
  // does not wipe what the test has already saved.
  static const bool emptied = [&] {
    std::filesystem::remove_all(folder);
    return std::filesystem::create_directories(folder);
  }();
  (void)emptied;
  return folder;
}

DrivenApp::DrivenApp(const Env& env) : started_at_(std::chrono::steady_clock::now()) {
  // Numbers the starts within the process: the first writes program-1.log, the next program-2.log,
  // so a test that restarts the program keeps the two outputs apart.
  static int starts = 0;
  output_file_ = output_folder() / ("program-" + std::to_string(++starts) + ".log");
  const int port = free_port();
  const std::string url = "http://127.0.0.1:" + std::to_string(port);

  // The script gets "sh" as $0, the port as $1 and the log path as $2, so a path with spaces needs
  // no quoting in the script text. exec puts the driver in the shell's place, which makes the
  // spawned child the driver itself for try_wait and for the kill at the end.
  process::SpawnOptions spawn{
      .program = "/bin/sh",
      .args = {"-c", R"(exec /usr/bin/WebKitWebDriver --host=127.0.0.1 --port="$1" >"$2" 2>&1)",
               "sh", std::to_string(port), output_file_.string()},
      .env = {{"KALVEX_LOG", "info,shell::gtk=debug"}, {"NO_COLOR", "1"}},
      .pipe_stdin = false};
  spawn.env.insert(spawn.env.end(), env.begin(), env.end());
  // home_ serves the log copy in the destructor. It starts as the test's own HOME and follows a
  // HOME that the scenario sets; an entry without a value leaves it as it is.
  const char* home = std::getenv("HOME");
  home_ = home != nullptr ? home : "";
  for (const auto& [name, value] : env) {
    if (name == "HOME" && value) home_ = *value;
  }
  auto driver = process::Child::spawn(spawn);
  if (!driver) throw WebDriverError("WebKitWebDriver could not be started: " + driver.error().text);
  // Stored before the wait: if that throws, the member is still destroyed, although ~DrivenApp
  // does not run for a half-built object. The output file then stays in place.
  driver_.emplace(std::move(*driver));
  wait_for_driver(url, *driver_);

  const WebDriver::Json capabilities = {
      {"webkitgtk:browserOptions",
       {{"binary", std::string(KALVEX_BIN_DIR) + "/kalvex-vivu-vevar"},
        {"args", {"--automation"}}}}};
  page_.emplace(url, capabilities);
}

DrivenApp::~DrivenApp() {
  // Taken once at the start, so the screenshot and the clean-up below act on the same answer.
  const bool failing = test_failing();
  if (failing) {
    try {
      // Has to come before page_ is reset, since the picture is taken through the session. For
      // program-1.log the file is program-1-at-failure.png.
      screenshot(output_file_.stem().string() + "-at-failure");
    } catch (const WebDriverError&) {
      // The window is gone already.
    }
  }
  // The session ends while the driver still runs to carry that out; the reverse order would leave
  // it nobody to talk to.
  page_.reset();
  driver_.reset();  // kills what is left of the driver's process group
  if (!failing) {
    std::filesystem::remove(output_file_);
    return;
  }
  // With an error_code the copy reports a missing log folder there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::copy(home_ / ".kalvex-qes" / "logs",
                        output_folder() / (output_file_.stem().string() + "-logs"),
                        std::filesystem::copy_options::recursive, ignored);
  std::cerr << "program output kept in " << output_file_ << "\n";
}

std::chrono::milliseconds DrivenApp::wait_until_ready() {
  // One deadline for both loops: if main takes 50 s to appear, the splash has about 10 s left to
  // close.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!output_holds(kMainMapped)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw WebDriverError("the main window was not shown within 60 s");
    std::this_thread::sleep_for(20ms);
  }
  // Measured before the wait for the splash, so the result leaves that out. It counts from the
  // constructor's entry and is coarse by the 20 ms polling step.
  const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started_at_);
  // Main can also be mapped without the page having reported ready, so a mapped window alone does
  // not count as success.
  if (output_holds(kWatchdogLine)) throw WebDriverError("main was shown by the watchdog");
  while (window_exists(kSplashTitle)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw WebDriverError("the splash was not closed");
    std::this_thread::sleep_for(50ms);
  }
  return shown;
}

// Reads the whole file again on each call and finds text written at any time since the start, not
// just since the last call.
bool DrivenApp::output_holds(const std::string& part) const {
  return output().find(part) != std::string::npos;
}

std::string DrivenApp::output() const { return read_text(output_file_); }

void DrivenApp::screenshot(const std::string& name) {
  const Bytes png = page_->screenshot();
  const auto written = file::write_all(output_folder() / (name + ".png"), png);
  if (!written) throw WebDriverError("screenshot not saved: " + written.error().text);
}

void DrivenApp::settled_screenshot(const std::string& name) {
  std::this_thread::sleep_for(300ms);
  screenshot(name);
}

void DrivenApp::stop() { page_->close(); }

namespace {

// The window tree as xwininfo lists it. A window that goes away while the
// tree is walked (the splash closing, a tooltip) makes xwininfo fail with
// BadWindow, so a failed listing is tried again a few times.
std::string window_tree() {
  // Ten attempts with 100 ms between them ride out about a second of changing windows before
  // giving up.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const auto tree = run("/usr/bin/xwininfo", {"-root", "-tree"});
    if (tree && tree->status.success()) return tree->out;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw WebDriverError("xwininfo could not list the windows");
}

// The xwininfo line of the window titled `title`, empty when there is none.
std::string window_line(const std::string& title) {
  const std::string tree = window_tree();
  // The quotes and the colon make the match exact: "Kalvex" is not found inside a longer title
  // such as "Kalvex Settings".
  const auto at = tree.find("\"" + title + "\":");
  if (at == std::string::npos) return "";
  // For a match on the first line rfind gives npos, and npos + 1 wraps to 0, the start of the
  // text. On a last line without a newline the length is too large and substr cuts it at the end.
  const auto start = tree.rfind('\n', at) + 1;
  return tree.substr(start, tree.find('\n', at) - start);
}

}  // namespace

bool window_exists(const std::string& title) { return !window_line(title).empty(); }

std::string window_property(const std::string& title, const std::string& property) {
  // Extraction skips the indentation and stops at the first space, which leaves the window id that
  // starts an xwininfo line. For a missing window the line is empty and so is the id.
  std::istringstream line(window_line(title));
  std::string id;
  line >> id;
  if (id.empty()) throw WebDriverError("no window titled " + title);
  const auto shown = run("/usr/bin/xprop", {"-id", id, property});
  if (!shown || !shown->status.success()) throw WebDriverError("xprop could not read " + property);
  return shown->out;
}

}  // namespace kalvex::testing
