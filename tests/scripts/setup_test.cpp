#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex {
namespace {

namespace fs = std::filesystem;

// The packages scripts/setup reads from packages.txt, in order, space-separated.
std::string listed_packages() {
  std::ifstream list(fs::path(KALVEX_SOURCE_DIR) / "scripts" / "packages.txt");
  std::string line, joined;
  while (std::getline(list, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    joined += (joined.empty() ? "" : " ") + line;
  }
  return joined;
}

void write_program(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
}

// A machine where nothing is installed, seen by a user who is not root and
// has no sudo: only the tools the script reads with are on PATH.
TEST(Setup, WithoutRootOrSudoNamesThePackagesAndTheCommandAndFails) {
  testing::TempDir bin;
  write_program(bin / "id", "echo 1000");
  write_program(bin / "dpkg-query", "exit 1");
  for (const char* tool : {"grep", "dirname"})
    fs::create_symlink(fs::path("/usr/bin") / tool, bin / tool);

  testing::RunOptions options;
  options.env = {{"PATH", bin.path().string()}};
  const auto run =
      testing::run("/bin/bash", {std::string(KALVEX_SOURCE_DIR) + "/scripts/setup"}, options);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->status.code, 1) << run->err;
  const std::string missing = listed_packages() + " nodejs npm";
  EXPECT_EQ(run->err,
            "setup: missing packages: " + missing +
                "\nsetup: this user is not root and has no sudo; install them as root with:\n"
                "  apt-get update && apt-get install --no-install-recommends " +
                missing + "\n");
  EXPECT_EQ(run->out, "");
}

}  // namespace
}  // namespace kalvex
