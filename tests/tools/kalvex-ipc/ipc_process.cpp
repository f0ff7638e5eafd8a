/*
 * Starts the tool as a child process, writes calls to its input and reads its output back as JSON
 * lines under a deadline. Bytes from standard output gather in out_ until a newline completes a
 * line, so a read that ends in the middle of one loses nothing. When the start failed child_ stays
 * empty, and the other methods then do nothing or return no lines.
 */
#include "tests/tools/kalvex-ipc/ipc_process.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>

namespace kalvex::testing {

IpcProcess::IpcProcess(Env env) {
  auto child = process::Child::spawn({KALVEX_BIN_DIR "/kalvex-ipc", {}, std::move(env), true});
  EXPECT_TRUE(child) << (child ? "" : child.error().text);
  if (child) child_.emplace(std::move(*child));
}

void IpcProcess::send(const Json& call) {
  if (!child_) return;
  // dump() without an indent keeps the call on one line, and the newline is what ends it for the
  // reader.
  const std::string line = call.dump() + "\n";
  EXPECT_TRUE(child_->write_stdin(as_bytes(line))) << "kalvex-ipc no longer reads its input";
}

// Waits on both output pipes; standard error is read and dropped.
std::optional<IpcProcess::Json> IpcProcess::next_line(
    std::chrono::steady_clock::time_point deadline) {
  if (!child_) return std::nullopt;
  for (;;) {
    // Lines already buffered go out before the deadline is looked at, so one read can serve
    // several calls, even late ones.
    if (const auto end = out_.find('\n'); end != std::string::npos) {
      const std::string line = out_.substr(0, end);
      out_.erase(0, end + 1);
      return Json::parse(line);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::array<pollfd, 2> fds{{{child_->stdout_fd(), POLLIN, 0}, {child_->stderr_fd(), POLLIN, 0}}};
    // A timeout and an interrupted poll both go round again; the time left is worked out anew
    // there and ends the loop once it is zero.
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
    std::array<char, 4096> buffer{};
    if (fds[1].revents != 0 && fds[1].fd >= 0) {
      // At its end the pipe would stay ready for ever and turn the loop into a busy one, so it is
      // closed and given up. poll skips negative descriptors.
      if (::read(fds[1].fd, buffer.data(), buffer.size()) <= 0) ::close(child_->release_stderr());
    }
    if (fds[0].revents != 0) {
      const ssize_t got = ::read(fds[0].fd, buffer.data(), buffer.size());
      // The end of the output also ends the reading; an unfinished last line in out_ is not
      // returned.
      if (got <= 0) return std::nullopt;
      out_.append(buffer.data(), static_cast<std::size_t>(got));
    }
  }
}

std::vector<IpcProcess::Json> IpcProcess::read_until(const std::function<bool(const Json&)>& match,
                                                     std::chrono::milliseconds limit) {
  std::vector<Json> lines;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Lines after the matching one stay in out_ or in the pipe for the next call.
  while (auto line = next_line(deadline)) {
    lines.push_back(std::move(*line));
    if (match(lines.back())) return lines;
  }
  ADD_FAILURE() << "kalvex-ipc printed no such line; it printed " << lines.size() << " lines";
  return lines;
}

std::vector<IpcProcess::Json> IpcProcess::finish() {
  std::vector<Json> lines;
  if (!child_) return lines;
  // The end of its input is what makes the tool finish, so this has to come before reading to the
  // end.
  child_->close_stdin();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (auto line = next_line(deadline)) lines.push_back(std::move(*line));
  const auto status = child_->wait();
  EXPECT_EQ(status.code, 0);
  return lines;
}

void IpcProcess::kill_application() {
  if (!child_) return;
  ::kill(child_->pid(), SIGKILL);
  (void)child_->wait();
}

}  // namespace kalvex::testing
