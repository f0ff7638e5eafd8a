#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "base/secret_buffer.hpp"

namespace kalvex {
namespace {

TEST(SecretBuffer, TakingWipesTheSourceAndClearingEmpties) {
  std::string pin = "123456";
  const char* source = pin.data();
  SecretBuffer secret = SecretBuffer::take(std::move(pin));
  EXPECT_EQ(secret.view(), "123456");
  EXPECT_TRUE(pin.empty());
  EXPECT_EQ(std::string_view(source, 6), std::string_view("\0\0\0\0\0\0", 6));

  SecretBuffer moved = std::move(secret);
  EXPECT_TRUE(secret.empty());
  moved.clear();
  EXPECT_TRUE(moved.empty());
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kalvex-base-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

using AtomicWrite = TempDir;

TEST_F(AtomicWrite, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
  const auto target = dir_ / "a" / "b" / "record.json";
  ASSERT_TRUE(store::atomic_write(target, as_bytes("first")).has_value());
  ASSERT_TRUE(store::atomic_write(target, as_bytes("second")).has_value());
  EXPECT_EQ(as_text(*file::read_all(target)), "second");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(target.parent_path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST_F(AtomicWrite, FailsWithoutParentAndWhenTheDirectoryCannotBeMade) {
  const auto no_parent = store::atomic_write("record.json", as_bytes("x"));
  ASSERT_FALSE(no_parent.has_value());
  EXPECT_EQ(no_parent.error().text, "path has no parent");

  ASSERT_TRUE(file::write_all(dir_ / "plain", as_bytes("x")).has_value());
  EXPECT_FALSE(store::atomic_write(dir_ / "plain" / "record.json", as_bytes("x")).has_value());
}

TEST(TemporaryPath, IsHiddenBesideTheTargetAndNamesThePid) {
  const auto p = store::temporary_path_for("/data/templates/t1.json");
  EXPECT_EQ(p.parent_path(), "/data/templates");
  EXPECT_TRUE(
      p.filename().string().starts_with(".t1.json.tmp-" + std::to_string(::getpid()) + "-"));
  EXPECT_TRUE(
      store::temporary_path_for("/data/\xff").filename().string().starts_with(".record.tmp-"));
}

}  // namespace
}  // namespace kalvex
