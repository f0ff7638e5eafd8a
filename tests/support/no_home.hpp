#pragma once

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace kalvex::testing {

// Whether this process may run code as a user without a home (root only).
inline bool can_run_without_home() { return ::geteuid() == 0; }

// Runs `body` in a forked child without HOME and under a user id that the
// user database does not know, so no home directory can be found at all.
// Returns the child's exit code (body's result), or -1 when it did not exit.
// A child because changing the user cannot be undone.
inline int exit_code_without_home(const std::function<int()>& body) {
  uid_t unknown = 54321;
  while (::getpwuid(unknown) != nullptr) ++unknown;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::unsetenv("HOME");
    if (::chdir("/tmp") != 0 || ::setuid(unknown) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace kalvex::testing
