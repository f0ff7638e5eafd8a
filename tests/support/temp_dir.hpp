#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace kalvex::testing {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "test");
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A test fixture with a fresh directory `dir_` per test.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

// Mode bits of a path, or -1 when it cannot be read.
inline int mode_of(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error) return -1;
  return static_cast<int>(status.permissions()) & 0777;
}

}  // namespace kalvex::testing
