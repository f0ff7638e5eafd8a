#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/io_error.hpp"

namespace kalvex::process {

struct SpawnOptions {
  std::filesystem::path program;  // run by this path, never looked up on PATH
  std::vector<std::string> args;  // after argv[0], which is the program path
  // Variables set (value) or removed (none) on top of this process's environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  bool pipe_stdin = true;
  // False: standard output and error go to /dev/null, so a program the child
  // leaves running (a browser an opener starts) holds no pipe of ours.
  bool pipe_output = true;
};

struct ExitStatus {
  std::optional<int> code;    // the exit code of a normal end
  std::optional<int> signal;  // the signal that ended it
  bool success() const { return code == 0; }
};

// A running child with pipes to its standard streams. It runs in a process
// group of its own so that a kill reaches whatever it started. Every pipe end
// held here is close-on-exec, and spawning ignores SIGPIPE in this process so
// that writing to a child that has gone gives an error. The destructor kills
// and reaps a child that is still running.
class Child {
 public:
  static IoResult<Child> spawn(const SpawnOptions& options);

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  int pid() const { return pid_; }

  IoResult<void> write_stdin(ByteView bytes);
  void close_stdin();

  // Descriptors of the read ends; -1 once released or closed.
  int stdout_fd() const { return stdout_fd_; }
  int stderr_fd() const { return stderr_fd_; }
  // Hands a read end to the caller, who then owns and closes it.
  int release_stdout();
  int release_stderr();

  // Non-blocking exit query.
  std::optional<ExitStatus> try_wait();
  // The same, but a failing query is reported instead of looking like a
  // child that still runs.
  IoResult<std::optional<ExitStatus>> query_exit();
  ExitStatus wait();
  // Blocks until the child has ended or `most` has passed, whichever comes
  // first; the exit itself is then read by try_wait or query_exit. Wakes at
  // the exit rather than at the next tick of a poll.
  void await_exit(std::chrono::milliseconds most);
  // SIGKILL to the child's whole process group.
  void kill();

 private:
  Child() = default;
  void close_all();

  int pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::optional<ExitStatus> status_;
};

// Reads a descriptor to its end (or until `cap` bytes, the rest being drained
// and dropped) and closes it.
Bytes read_to_end(int fd, std::size_t cap = SIZE_MAX);

// A writer to a child that has gone away must get an error, not a signal.
void ignore_sigpipe();

// The running executable's absolute path.
IoResult<std::filesystem::path> current_executable();

}  // namespace kalvex::process
