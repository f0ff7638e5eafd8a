/*
 * Starts child processes with posix_spawn, connects their standard streams by pipes and collects
 * their exit. A Child owns the pid and the parent's pipe ends, with -1 meaning none. The exit
 * status is cached once the child has been reaped, and from then on the pid is neither waited for
 * nor signalled, because the system may reuse it. Callers write input, close stdin so the child
 * sees its end, read the output and then wait.
 */
#include "platform/process/child.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <thread>

#include "base/file.hpp"

extern char** environ;

namespace kalvex::process {
namespace {

// Resetting to -1 makes a second call harmless; closing the old number again could hit an
// unrelated descriptor that has since received it.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    close_fd(read);
    close_fd(write);
  }
};

IoResult<void> make_pipe(Pipe& p) {
  int fds[2];
  // Setting close-on-exec at creation leaves no gap in which another thread's spawn could inherit
  // the ends. The dup2 copies made for the child do not carry the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(IoError::from_errno(errno));
  p.read = fds[0];
  p.write = fds[1];
  return {};
}

std::vector<std::string> child_environment(const SpawnOptions& options) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // Only the first equals sign splits, so "A=b=c" becomes A with the value "b=c". Entries
    // without one are dropped.
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    vars[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
  }
  for (const auto& [name, value] : options.env) {
    if (value) {
      vars[name] = *value;
    } else {
      vars.erase(name);
    }
  }
  std::vector<std::string> out;
  out.reserve(vars.size());
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

// The result points into the strings and ends with the null that exec expects, so the texts must
// outlive it and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// A normal end sets only the code and a death by signal only the signal, so success() is false for
// a killed child.
ExitStatus decode(int raw) {
  ExitStatus s;
  if (WIFEXITED(raw)) s.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) s.signal = WTERMSIG(raw);
  return s;
}

}  // namespace

IoResult<Child> Child::spawn(const SpawnOptions& options) {
  ignore_sigpipe();
  Pipe in, out, err;
  if (options.pipe_stdin) {
    if (auto made = make_pipe(in); !made) return std::unexpected(made.error());
  }
  if (options.pipe_output) {
    if (auto made = make_pipe(out); !made) return std::unexpected(made.error());
    if (auto made = make_pipe(err); !made) return std::unexpected(made.error());
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.pipe_stdin) {
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (options.pipe_output) {
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so without this the child would inherit the
  // setting made by ignore_sigpipe.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Group 0 means a new group whose id is the child's pid, which is what lets kill address the
  // group as -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_texts{options.program.string()};
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_texts = child_environment(options);
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);

  pid_t pid = -1;
  const int rc =
      ::posix_spawn(&pid, options.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself instead of setting errno.
  if (rc != 0) return std::unexpected(IoError::from_errno(rc));

  Child child;
  child.pid_ = pid;
  // Each swap leaves -1 in the Pipe, so its destructor closes just the child's end. A write end of
  // the output kept open here would stop a reader from ever seeing the end.
  std::swap(child.stdin_fd_, in.write);
  std::swap(child.stdout_fd_, out.read);
  std::swap(child.stderr_fd_, err.read);
  return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdin_fd_(std::exchange(other.stdin_fd_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)),
      status_(other.status_) {}

Child& Child::operator=(Child&& other) noexcept {
  Child previous(std::move(*this));  // reaped and closed at scope end
  pid_ = std::exchange(other.pid_, -1);
  stdin_fd_ = std::exchange(other.stdin_fd_, -1);
  stdout_fd_ = std::exchange(other.stdout_fd_, -1);
  stderr_fd_ = std::exchange(other.stderr_fd_, -1);
  status_ = other.status_;
  return *this;
}

Child::~Child() {
  // The wait after the kill reaps the child, which would otherwise remain as a zombie.
  if (pid_ > 0 && !status_) {
    kill();
    wait();
  }
  close_all();
}

void Child::close_all() {
  close_fd(stdin_fd_);
  close_fd(stdout_fd_);
  close_fd(stderr_fd_);
}

IoResult<void> Child::write_stdin(ByteView bytes) {
  if (stdin_fd_ < 0) return std::unexpected(IoError::from_errno(EBADF));
  return file::write_fd(stdin_fd_, bytes);
}

void Child::close_stdin() { close_fd(stdin_fd_); }

int Child::release_stdout() { return std::exchange(stdout_fd_, -1); }

int Child::release_stderr() { return std::exchange(stderr_fd_, -1); }

std::optional<ExitStatus> Child::try_wait() {
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
  // A result of 0 means the child is still running. Errors also leave the status empty here,
  // unlike in query_exit.
  if (r == pid_) status_ = decode(raw);
  return status_;
}

IoResult<std::optional<ExitStatus>> Child::query_exit() {
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return std::unexpected(IoError::from_errno(errno));
  if (r == pid_) status_ = decode(raw);
  return status_;
}

ExitStatus Child::wait() {
  while (!status_ && pid_ > 0) {
    int raw = 0;
    const pid_t r = ::waitpid(pid_, &raw, 0);
    if (r == pid_) {
      status_ = decode(raw);
    } else if (r < 0 && errno != EINTR) {
      // A failure such as ECHILD will not go away, so an empty status is recorded to end the loop;
      // it counts as no success.
      status_ = ExitStatus{};
    }
  }
  return status_.value_or(ExitStatus{});
}

void Child::await_exit(std::chrono::milliseconds most) {
  if (status_ || pid_ <= 0) return;
  // The child is ours and not yet reaped, so its pid still names it. (The C
  // library's own wrapper is declared without C linkage in this release.)
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd < 0) {
    // Without a pidfd there is nothing to poll, so the full time is waited out even if the child
    // ends sooner.
    std::this_thread::sleep_for(most);
    return;
  }
  pollfd ended{pidfd, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + most;
  for (;;) {
    // The time left is recomputed after an interrupting signal, so repeated signals do not extend
    // the wait. Rounding up turns 0.4 ms into 1 instead of 0, which would end the wait early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int ready = ::poll(&ended, 1, static_cast<int>(left.count()));
    if (ready >= 0 || errno != EINTR) break;
  }
  ::close(pidfd);
}

void Child::kill() {
  // The pid test matters because kill with -1 would signal every process this user may signal.
  if (pid_ > 0 && !status_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
  }
}

Bytes read_to_end(int fd, std::size_t cap) {
  Bytes out;
  std::uint8_t chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Once the cap is reached, reading goes on but nothing is stored, so the writer does not block
    // on a full pipe. With a cap of 20000 and two full chunks of 16384, the second adds 3616
    // bytes.
    const std::size_t room = cap - std::min(cap, out.size());
    out.insert(out.end(), chunk, chunk + std::min(room, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return out;
}

// The setting applies to the whole process, not just to writes made through Child.
void ignore_sigpipe() { ::signal(SIGPIPE, SIG_IGN); }

IoResult<std::filesystem::path> current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(IoError::from_code(ec));
  return path;
}

}  // namespace kalvex::process
