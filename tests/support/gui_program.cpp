/*
 * Starts a program from KALVEX_BIN_DIR and follows its standard error as a log. Reading happens in
 * the caller's thread, inside wait_for_log or wait, so log() grows only during those calls. Bytes
 * after the last full line stay in partial_ for the next call. Started programs end with wait(),
 * after which left_no_process polls the process group kept from the start.
 */
#include "tests/support/gui_program.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "tests/support/run.hpp"

namespace kalvex::testing {

GuiProgram::GuiProgram(const std::string& program, std::vector<std::string> args, Env env)
    : started_at_(std::chrono::steady_clock::now()) {
  env.insert(env.begin(), {{"KALVEX_LOG", "info,shell::gtk=debug"}, {"NO_COLOR", "1"}});
  auto child = process::Child::spawn({.program = std::string(KALVEX_BIN_DIR) + "/" + program,
                                      .args = std::move(args),
                                      .env = std::move(env),
                                      .pipe_stdin = false});
  if (!child) return;
  child_.emplace(std::move(*child));
  group_ = child_->pid();
  out_.emplace(child_->release_stdout(), std::size_t{16} << 20);
}

bool GuiProgram::wait_for_log(const std::string& part, std::chrono::milliseconds within) {
  return read_log(&part, std::chrono::steady_clock::now() + within);
}

bool GuiProgram::read_log(const std::string* part, std::chrono::steady_clock::time_point deadline) {
  if (!child_) return false;
  while (true) {
    // Buffered lines come before the deadline check, so text already read is searched even when no
    // time is left. Lines after a match stay in partial_ for the next wait.
    if (const auto end = partial_.find('\n'); end != std::string::npos) {
      const std::string line = partial_.substr(0, end + 1);
      partial_.erase(0, end + 1);
      log_ += line;
      if (part != nullptr && line.find(*part) != std::string::npos) return true;
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd poll_fd{child_->stderr_fd(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(child_->stderr_fd(), chunk, sizeof chunk);
    if (n <= 0) return false;
    partial_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool GuiProgram::close_window(const std::string& title) {
  const auto closed = run(std::string(KALVEX_BIN_DIR) + "/close-window", {title});
  return closed && closed->status.success();
}

process::ExitStatus GuiProgram::wait() {
  // Reading on for up to ten seconds keeps the child from blocking on a full pipe. Needs started()
  // to be true.
  read_log(nullptr, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  return child_->wait();
}

bool GuiProgram::left_no_process(std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  // Signal 0 only tests for existence, and the negative id addresses the whole group.
  while (::kill(-group_, 0) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return errno == ESRCH;
}

}  // namespace kalvex::testing
