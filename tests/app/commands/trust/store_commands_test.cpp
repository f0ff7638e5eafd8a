#include "app/commands/trust/store_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/self_signed.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/unprivileged_user.hpp"

namespace kalvex::commands::trust {
namespace {

namespace fs = std::filesystem;

using testing::TempDirTest;

constexpr std::string_view kNoDataDir = "Uygulama veri klasörü bulunamadı.";

std::string root_b64(const fs::path& dir) {
  const auto der = file::read_all(testing::self_signed_der(dir, "root", "/C=TR/O=Deneme/CN=Kok"));
  return der ? base64::encode(*der) : "";
}

// Without any home directory there is no store: adding and removing say so,
// and the list still shows the built-in roots with no store directory.
TEST_F(TempDirTest, WithoutADataDirectoryTheStoreCommandsSaySo) {
  const std::string der_b64 = root_b64(dir_);
  ASSERT_FALSE(der_b64.empty());
  EXPECT_EQ(testing::exit_code_without_home([&] {
              const Json list = trust_roots_list();
              const auto added = trust_root_add(der_b64);
              const auto removed = trust_root_remove("kok.pem");
              int failures = 0;
              if (!list["extra_dir"].is_null() || list["embedded"].empty()) failures |= 1;
              if (added || added.error() != kNoDataDir) failures |= 2;
              if (removed || removed.error() != kNoDataDir) failures |= 4;
              return failures;
            }),
            0);
}

// A store file the user may not delete stays, and the page is told so. The
// removal runs as a user who may read the store but not write to it.
TEST_F(TempDirTest, ARootTheUserMayNotDeleteIsReportedAndKept) {
  const fs::path store = dir_ / ".kalvex-qes" / "trusted-roots";
  fs::create_directories(store);
  ASSERT_TRUE(file::write_all(store / "kok.pem", as_bytes("kept")));
  ASSERT_EQ(::chmod(store.c_str(), 0555), 0);

  const auto answer = testing::answer_as_unprivileged_user(
      [&] {
        ::setenv("HOME", dir_.c_str(), 1);
        const auto removed = trust_root_remove("kok.pem");
        return removed ? std::string("removed") : removed.error();
      },
      {dir_});
  ::chmod(store.c_str(), 0755);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "Sertifika kaldırılamadı.");
  EXPECT_TRUE(fs::is_regular_file(store / "kok.pem"));
}

// Whatever its common name, a root that was added can be removed by the
// file name the page was given.
TEST_F(TempDirTest, EveryAddedRootCanBeRemovedByItsName) {
  testing::EnvOverrides env{{"HOME", dir_.string()}};
  for (const std::string cn : {"ACME..Root", "A...B . . C", "..", "Kök.-.CA"}) {
    SCOPED_TRACE(cn);
    const auto der = file::read_all(testing::self_signed_der(dir_, "r", "/C=TR/CN=" + cn));
    ASSERT_TRUE(der.has_value());
    const auto added = trust_root_add(base64::encode(*der));
    ASSERT_TRUE(added.has_value()) << added.error();
    const std::string name = (*added)["file_name"].get<std::string>();
    EXPECT_EQ(trust_root_remove(name), (std::expected<void, std::string>{})) << name;
    EXPECT_FALSE(fs::exists(dir_ / ".kalvex-qes" / "trusted-roots" / name));
  }
}

}  // namespace
}  // namespace kalvex::commands::trust
