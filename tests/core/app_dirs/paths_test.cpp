#include "core/app_dirs/paths.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.hpp"

namespace kalvex::app_dirs {
namespace {

TEST(DataDir, FollowsHome) {
  testing::ScopedEnv home("HOME", "/tmp/someone");
  EXPECT_EQ(app_data_dir(), std::filesystem::path("/tmp/someone/.kalvex-qes"));
  EXPECT_EQ(config_path(), std::filesystem::path("/tmp/someone/.kalvex-qes/config.json"));
  EXPECT_EQ(extra_roots_dir(), std::filesystem::path("/tmp/someone/.kalvex-qes/trusted-roots"));
}

TEST(DataDir, WithoutHomeComesFromTheUserDatabase) {
  const passwd* me = ::getpwuid(::getuid());
  ASSERT_NE(me, nullptr);
  const auto expected = std::filesystem::path(me->pw_dir) / ".kalvex-qes";
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    testing::ScopedEnv home("HOME", value);
    EXPECT_EQ(app_data_dir(), expected);
  }
}

// A user id that the user database does not know gives no home at all; the
// check runs in a child because changing the user cannot be undone.
TEST(DataDir, WithNeitherEveryPathIsAbsent) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user id without a passwd entry";
  uid_t unknown = 54321;
  while (::getpwuid(unknown) != nullptr) ++unknown;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::unsetenv("HOME");
    if (::setuid(unknown) != 0) ::_exit(2);
    const bool absent = !app_data_dir() && !config_path() && !extra_roots_dir();
    ::_exit(absent ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kalvex::app_dirs
