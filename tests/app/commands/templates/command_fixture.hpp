/*
 * Gives template command tests a home inside a temporary directory, with helpers that unwrap
 * replies and read or write files there.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/commands/templates/reply.hpp"
#include "base/file.hpp"
#include "base/json.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::templates {

// A fresh home (and so a fresh data directory) for each test.
class CommandTest : public testing::TempDirTest {
 protected:
  void SetUp() override { home_.emplace("HOME", dir_.string()); }

  std::filesystem::path data() const { return dir_ / ".kalvex-qes"; }

  static json::Value ok(const Reply& reply) {
    EXPECT_TRUE(reply) << reply.error();
    // EXPECT_TRUE lets the test go on, so a failed reply has to leave here before it is
    // dereferenced.
    if (!reply) return nullptr;
    auto parsed = json::parse(*reply);
    EXPECT_TRUE(parsed) << *reply;
    return parsed ? parsed->value : json::Value();
  }
  static std::string err(const Reply& reply) {
    // The reply is streamed only if the expectation fails, which is when it holds a value.
    EXPECT_FALSE(reply) << *reply;
    return reply ? "" : reply.error();
  }
  static void write_text(const std::filesystem::path& path, std::string_view text) {
    // Lets a test place a file under data() before that directory exists.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_text(const std::filesystem::path& path) {
    auto bytes = file::read_all(path);
    return bytes ? std::string(as_text(*bytes)) : "<missing>";
  }

 private:
  std::optional<testing::EnvOverrides> home_;
};

}  // namespace kalvex::commands::templates
