/*
 * Gives the module tests a throwaway HOME and reads back what a run left beneath it. SetUp demands
 * SoftHSM2 and redirects HOME before the test body starts. The accessors look under that same
 * directory when called, so they show a change when they are called after the command.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/commands/setup/manual_module.hpp"
#include "core/app_dirs/config.hpp"
#include "base/file.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::setup {

inline const std::filesystem::path kSoftHsm = "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so";

// A private home directory, so config.json and audit.log are the test's own.
class ManualModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kSoftHsm)) << "SoftHSM2 is not installed at " << kSoftHsm;
    env_.set("HOME", home_.path().string());
  }

  std::filesystem::path config_file() const { return home_.path() / ".kalvex-qes" / "config.json"; }

  // A config that cannot be read, whether absent or malformed, comes back as nullopt.
  std::optional<app_dirs::Config> config() const {
    auto read = app_dirs::read_config(config_file());
    if (!read) return std::nullopt;
    return *read;
  }

  std::string audit_text() const {
    auto log = file::read_all(home_.path() / ".kalvex-qes" / "audit.log");
    return log ? std::string(as_text(*log)) : std::string();
  }

  // Declared ahead of env_, so it is destroyed after the overrides that refer to it.
  testing::TempDir home_;
  testing::EnvOverrides env_;
};

}  // namespace kalvex::commands::setup
