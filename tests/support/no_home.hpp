#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace kalvex::testing {

// Runs `body` in a forked child without HOME, in the working directory `cwd`,
// and under a user id that the user database does not know, so no home
// directory can be found at all. Returns the child's exit code (body's
// result), or -1 when it did not exit. A child because changing the user
// cannot be undone. Only root may change the user: otherwise the calling
// test fails with that reason and -1 is returned.
inline int exit_code_without_home(const std::function<int()>& body,
                                  const std::filesystem::path& cwd = "/tmp") {
  if (::geteuid() != 0) {
    ADD_FAILURE() << "needs root to run as a user without a home directory";
    return -1;
  }
  uid_t unknown = 54321;
  while (::getpwuid(unknown) != nullptr) ++unknown;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::unsetenv("HOME");
    if (::chdir(cwd.c_str()) != 0 || ::setuid(unknown) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace kalvex::testing
