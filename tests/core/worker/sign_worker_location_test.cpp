/*
 * Checks how the path of the sign-worker is chosen from an optional override and the optional path
 * of the running program. One table drives the cases against real files in a temporary directory,
 * so the demands for an absolute path, a regular file and execute permission meet a real file
 * system. A success is compared as a path, a failure by the path its error carries.
 */
#include "core/worker/sign_worker_location.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_dir.hpp"

namespace kalvex::worker {
namespace {

namespace fs = std::filesystem;

fs::path make_file(const fs::path& path, bool executable) {
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), executable ? 0755 : 0644);
  return path;
}

TEST(LocateSignWorker, RunsOnlyAnAbsoluteRegularExecutable) {
  testing::TempDir dir;
  const fs::path beside = make_file(dir / "sign-worker", true);
  const fs::path override_file = make_file(dir / "other-worker", true);
  const fs::path not_executable = make_file(dir / "plain", false);
  fs::create_directory(dir / "a-directory");
  // This file is never created: only its directory matters when the worker is looked for beside
  // it.
  const fs::path running = dir / "kalvex-vivu-vevar";

  struct Case {
    std::optional<std::string> override_value;
    std::optional<fs::path> running;
    std::expected<fs::path, std::string> expected;
  };
  // Without an override, dir/elsewhere/app leads to dir/elsewhere/sign-worker, which the error
  // names when it is missing. With neither input, only the bare name is left to report.
  const Case cases[] = {
      {std::nullopt, running, beside},
      {override_file.string(), running, override_file},
      {"other-worker", running, std::unexpected("other-worker")},  // never looked up
      {not_executable.string(), running, std::unexpected(not_executable.string())},
      {(dir / "a-directory").string(), running, std::unexpected((dir / "a-directory").string())},
      {(dir / "missing").string(), running, std::unexpected((dir / "missing").string())},
      {"", running, std::unexpected("")},
      {std::nullopt, dir / "elsewhere" / "app",
       std::unexpected((dir / "elsewhere" / "sign-worker").string())},
      {std::nullopt, std::nullopt, std::unexpected("sign-worker")},
  };
  for (const auto& c : cases) {
    const auto found = locate_sign_worker(c.override_value, c.running);
    SCOPED_TRACE(c.override_value.value_or("<unset>"));
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
      EXPECT_EQ(*found, *c.expected);
    } else {
      EXPECT_EQ(found.error().path, c.expected.error());
    }
  }
}

}  // namespace
}  // namespace kalvex::worker
