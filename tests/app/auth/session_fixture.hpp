#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/auth/accounts.hpp"
#include "app/auth/session_manager.hpp"
#include "app/auth/startup.hpp"
#include "app/build_settings/build_settings.hpp"
#include "platform/keychain/keychain.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::auth {

// The fake account service and gnome-keyring on a private bus, shared by a
// suite; each test gets a fresh data directory (HOME) and a manager built
// the way the process entry builds it, pointed at the fake by the test hooks.
class SignedInFlows : public testing::KeyringTest, public testing::AccountServiceTest {
 protected:
  static void SetUpTestSuite() {
    testing::KeyringTest::SetUpTestSuite();
    testing::AccountServiceTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() { testing::AccountServiceTest::TearDownTestSuite(); }
  void SetUp() override {
    testing::KeyringTest::SetUp();
    testing::AccountServiceTest::SetUp();
    env_.set("HOME", home_.path().string());
    env_.set("KALVEX_API_BASE_URL", fake_->base_url());
    env_.set("KALVEX_API_CA_FILE", fake_->ca_file().string());
    manager_ = new_manager();
  }

  std::unique_ptr<SessionManager> new_manager() const {
    auto built = build_session_manager(std::chrono::seconds(30));
    EXPECT_TRUE(built.has_value()) << built.error();
    return built ? std::move(*built) : nullptr;
  }
  // A user of the fake, for example {"email", "password", "mfa": true}.
  void seed(const json::Value& user) const { fake_->seed({{"users", {user}}}); }

  // The keychain item as the application stores it, or "<none>".
  static std::string stored(std::string_view key) {
    const keychain::Keychain keychain(std::string(build_settings::kBundleId), "test");
    const auto got = keychain.get(key);
    if (!got) return "<error: " + got.error().text + ">";
    return *got ? std::string((*got)->view()) : "<none>";
  }
  static void store(std::string_view key, std::string_view secret) {
    const keychain::Keychain keychain(std::string(build_settings::kBundleId), "test");
    ASSERT_TRUE(keychain.set(key, secret).has_value());
  }

  std::filesystem::path accounts_file() const {
    return home_.path() / ".kalvex-qes" / "accounts.json";
  }

  testing::TempDir home_{"home"};
  testing::EnvOverrides env_;
  std::unique_ptr<SessionManager> manager_;
};

}  // namespace kalvex::auth
