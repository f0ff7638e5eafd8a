#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process/child.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {

// A private D-Bus session bus (dbus-run-session with a configuration that
// starts no service on demand) and, when asked, gnome-keyring's secrets
// service on it, unlocked with a password so that its login collection
// exists. Everything runs under a temporary HOME and XDG folders and is
// killed when the object goes.
class SessionBus {
 public:
  struct Options {
    bool secrets_service = true;
    std::string keyring_password = "kalvex-test-keyring";
  };
  static std::expected<SessionBus, std::string> start(Options options);

  const std::string& address() const { return address_; }
  const std::filesystem::path& home() const { return home_; }
  // DBUS_SESSION_BUS_ADDRESS and the folders, for this process or a child.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment() const;

 private:
  SessionBus(TempDir root, process::Child session, std::string address);

  TempDir root_;
  std::filesystem::path home_;
  process::Child session_;
  std::string address_;
};

// Tests that share one SessionBus, started before the first of them with this
// process's environment pointed at it and stopped when the process ends: the
// D-Bus and secrets libraries keep the first connection they make, so every
// suite of a process uses the same bus. Each test fails with the reason when
// it could not start.
template <bool kSecretsService>
class SessionBusTest : public virtual ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (bus_ || !start_error_.empty()) return;
    auto started = SessionBus::start({.secrets_service = kSecretsService});
    if (!started) {
      start_error_ = started.error();
      return;
    }
    bus_.emplace(std::move(*started));
    for (const auto& [name, value] : bus_->environment()) ::setenv(name.c_str(), value->c_str(), 1);
  }
  void SetUp() override { ASSERT_TRUE(bus_) << "the session bus did not start: " << start_error_; }

  static inline std::optional<SessionBus> bus_;
  static inline std::string start_error_;
};

using KeyringTest = SessionBusTest<true>;
using BusWithoutSecretsTest = SessionBusTest<false>;

}  // namespace kalvex::testing
