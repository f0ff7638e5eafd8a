#include "tests/support/unprivileged_user.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

// The exit code of a child that could not become the user it should run as.
constexpr int kCouldNotEnter = 100;

struct Ids {
  uid_t uid;
  gid_t gid;
};

// Ids the user and group databases do not know. Looked up before the fork:
// a child of a threaded process should not enter the name service.
Ids unknown_ids() {
  Ids ids{54321, 54321};
  while (::getpwuid(ids.uid) != nullptr) ++ids.uid;
  while (::getgrgid(ids.gid) != nullptr) ++ids.gid;
  return ids;
}

bool write_whole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool hand_over(const fs::path& root, Ids ids) {
  if (::lchown(root.c_str(), ids.uid, ids.gid) != 0) return false;
  if (!fs::is_directory(fs::symlink_status(root))) return true;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (::lchown(it->path().c_str(), ids.uid, ids.gid) != 0) return false;
  }
  return !error;
}

// As root: drops every group and takes the unknown ids. Anyone else already
// lacks the privilege and stays as is.
bool drop_privilege(Ids ids, const std::vector<fs::path>& handed_over) {
  if (::geteuid() != 0) return true;
  for (const fs::path& path : handed_over) {
    if (!hand_over(path, ids)) return false;
  }
  return ::setgroups(0, nullptr) == 0 && ::setgid(ids.gid) == 0 && ::setuid(ids.uid) == 0;
}

bool write_file(const char* path, std::string_view text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write_whole(fd, text);
  return ::close(fd) == 0 && written;
}

// Enters a user namespace of its own in which the process is user `inner`
// and keeps its group. Only one process of no other thread may do so: a
// forked child.
bool enter_user_namespace(uid_t inner) {
  const std::string uid_map = std::to_string(inner) + " " + std::to_string(::geteuid()) + " 1";
  const std::string gid_map =
      std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
  return ::unshare(CLONE_NEWUSER) == 0 && write_file("/proc/self/uid_map", uid_map) &&
         write_file("/proc/self/setgroups", "deny") && write_file("/proc/self/gid_map", gid_map);
}

// Without root the id cannot be taken; in a user namespace of its own the
// process may map its one user onto it, which getuid() then answers.
bool take_unknown_uid(Ids ids) {
  if (::geteuid() == 0) return drop_privilege(ids, {});
  return enter_user_namespace(ids.uid) && ::getuid() == ids.uid;
}

bool mount_scratch(const fs::path& dir) {
  if (::geteuid() != 0 && !enter_user_namespace(::geteuid())) return false;
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("scratch", dir.c_str(), "tmpfs", 0, "mode=0755") == 0;
}

// Forks; the child runs `enter`, then `body`, and sends body's text back
// through a pipe that nothing the body starts inherits.
std::expected<std::string, std::string> answer_from_child(
    const std::function<bool()>& enter, const std::function<std::string()>& body) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return std::unexpected("no pipe to the child");
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe[0]);
    ::close(pipe[1]);
    return std::unexpected("fork failed");
  }
  if (pid == 0) {
    ::close(pipe[0]);
    if (!enter()) ::_exit(kCouldNotEnter);
    ::_exit(write_whole(pipe[1], body()) ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0)
      answer.append(buffer, static_cast<std::size_t>(got));
    else if (errno != EINTR)
      break;
  }
  ::close(pipe[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid)
    return std::unexpected("the child could not be waited for");
  if (!WIFEXITED(status)) {
    return std::unexpected("the child was ended by signal " + std::to_string(WTERMSIG(status)));
  }
  if (WEXITSTATUS(status) == kCouldNotEnter) {
    return std::unexpected("the child could not take the user or namespace it runs in");
  }
  if (WEXITSTATUS(status) != 0) return std::unexpected("the child could not send its answer");
  return answer;
}

}  // namespace

std::expected<std::string, std::string> answer_as_unprivileged_user(
    const std::function<std::string()>& body, const std::vector<fs::path>& handed_over) {
  const Ids ids = unknown_ids();
  return answer_from_child([&] { return drop_privilege(ids, handed_over); }, body);
}

int exit_code_without_home(const std::function<int()>& body, const fs::path& cwd) {
  const Ids ids = unknown_ids();
  const auto answer = answer_from_child(
      [&] { return ::unsetenv("HOME") == 0 && ::chdir(cwd.c_str()) == 0 && take_unknown_uid(ids); },
      [&] { return std::to_string(body()); });
  if (!answer) {
    ADD_FAILURE() << answer.error();
    return -1;
  }
  return std::stoi(*answer);
}

std::expected<std::string, std::string> answer_with_scratch_system_dir(
    const fs::path& system_dir, const std::function<std::string()>& body) {
  return answer_from_child([&] { return mount_scratch(system_dir); }, body);
}

}  // namespace kalvex::testing
