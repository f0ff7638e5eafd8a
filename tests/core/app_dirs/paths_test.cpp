/*
 * Checks that the data folder and the two paths below it follow HOME, fall back to the current
 * user's password entry when HOME is absent or empty, and are all absent when neither gives a
 * folder.
 */
#include "core/app_dirs/paths.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/support/env_overrides.hpp"
#include "tests/support/unprivileged_user.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::app_dirs {
namespace {

TEST(DataDir, FollowsHome) {
  testing::EnvOverrides home("HOME", "/tmp/someone");
  EXPECT_EQ(app_data_dir(), std::filesystem::path("/tmp/someone/.kalvex-qes"));
  EXPECT_EQ(config_path(), std::filesystem::path("/tmp/someone/.kalvex-qes/config.json"));
  EXPECT_EQ(extra_roots_dir(), std::filesystem::path("/tmp/someone/.kalvex-qes/trusted-roots"));
}

TEST(DataDir, WithoutHomeComesFromTheUserDatabase) {
  const passwd* me = ::getpwuid(::getuid());
  ASSERT_NE(me, nullptr);
  // getpwuid hands out storage that a later call may overwrite, so the folder is copied before
  // app_data_dir runs.
  const auto expected = std::filesystem::path(me->pw_dir) / ".kalvex-qes";
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    testing::EnvOverrides home("HOME", value);
    EXPECT_EQ(app_data_dir(), expected);
  }
}

TEST(DataDir, WithNeitherEveryPathIsAbsent) {
  EXPECT_EQ(testing::exit_code_without_home(
                [] { return !app_data_dir() && !config_path() && !extra_roots_dir() ? 0 : 1; }),
            0);
}

}  // namespace
}  // namespace kalvex::app_dirs
