/*
 * Runs a program to its end, feeding it input and collecting stdout and stderr in one poll loop.
 * Input is written and closed first, then the loop reads until both streams have ended, and only
 * then is the exit status collected. A timeout kills the program but leaves the loop running, so
 * output still in the pipes is kept.
 */
#include "tests/support/run.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kalvex::testing {

std::expected<RunResult, std::string> run(const std::filesystem::path& program,
                                          std::vector<std::string> args,
                                          const RunOptions& options) {
  // Without this, writing to a program that has already exited would end the test process by
  // signal.
  process::ignore_sigpipe();
  process::SpawnOptions spawn;
  spawn.program = program;
  spawn.args = std::move(args);
  spawn.env = options.env;
  auto child = process::Child::spawn(spawn);
  if (!child)
    return std::unexpected(
        fmt::format("cannot start {}: {}", program.string(), child.error().text));
  // The result is dropped on purpose: a program may exit without reading its input, and its status
  // and output tell the story.
  if (!options.input.empty()) (void)child->write_stdin(options.input);
  // Closed even when there is no input, so a program that reads to the end of stdin does not wait
  // forever.
  child->close_stdin();

  // Both streams are drained together so that neither pipe can fill and stall
  // the program.
  RunResult result;
  pollfd fds[2] = {{child->stdout_fd(), POLLIN, 0}, {child->stderr_fd(), POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() +
                        options.timeout.value_or(std::chrono::milliseconds::zero());
  bool killed = false;
  while (open > 0) {
    // -1 lets poll wait without limit, used when there is no timeout and also after the kill, when
    // the closing pipes end the wait.
    int wait_ms = -1;
    if (options.timeout && !killed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        child->kill();
        killed = true;
      } else {
        wait_ms = static_cast<int>(left.count());
      }
    }
    const int ready = ::poll(fds, 2, wait_ms);
    // The time ran out; the next pass finds the deadline reached and kills the program.
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also sets revents; the read then returns 0 and the stream is closed
      // below.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[8192];
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished stream no longer wakes the loop while the
        // other is still open.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  result.status = child->wait();
  return result;
}

}  // namespace kalvex::testing
