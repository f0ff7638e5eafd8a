#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/child.hpp"
#include "platform/process/pipe_reader.hpp"

namespace kalvex::testing {

// A program of ours with windows (the application, the shell harness)
// running in the background under tests/support/gui-session, its log read as
// it comes (with the shell's debug lines, among them "window mapped"), so a
// test can act on what the shell did, close a window as a user would and see
// how the process ended.
class GuiProgram {
 public:
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
  // `env` is set on top of the log settings the class gives the program.
  GuiProgram(const std::string& program, std::vector<std::string> args, Env env = {});

  bool started() const { return child_.has_value(); }
  // Reads the log until a line contains `part` (true), the log ends or
  // `within` has passed.
  bool wait_for_log(const std::string& part, std::chrono::milliseconds within);
  // Everything logged so far.
  const std::string& log() const { return log_; }
  std::chrono::steady_clock::time_point started_at() const { return started_at_; }

  // Asks the window titled `title` to close as a window manager's close
  // button does (tests/tools/close-window).
  bool close_window(const std::string& title);
  // Waits for the harness to end and its whole process group to be gone.
  process::ExitStatus wait();
  bool left_no_process(std::chrono::milliseconds within);

 private:
  // Reads log lines until one holds `part` (true), the log ends or the
  // deadline passes; no part reads to the end.
  bool read_log(const std::string* part, std::chrono::steady_clock::time_point deadline);

  std::optional<process::Child> child_;
  std::optional<process::PipeReader> out_;
  int group_ = -1;
  std::chrono::steady_clock::time_point started_at_;
  std::string log_;
  std::string partial_;
};

}  // namespace kalvex::testing
