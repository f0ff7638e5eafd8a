#include <gtest/gtest.h>

#include <chrono>

#include "platform/keychain/keychain.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::keychain {
namespace {

// No session bus at all: its address names a socket that does not exist, and
// without a display nothing can be launched in its place.
TEST(KeychainWithoutABus, EveryCallFailsAtOnce) {
  testing::TempDir dir("no-bus");
  testing::EnvOverrides env{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "none").string()},
                            {"XDG_RUNTIME_DIR", dir.path().string()}};
  env.unset("DISPLAY");
  const Keychain keychain("tr.com.kalvex.test", "Kalvex Test");
  const auto started = std::chrono::steady_clock::now();
  const auto got = keychain.get("someone");
  const auto set = keychain.set("someone", "secret");
  const auto removed = keychain.remove("someone");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_FALSE(got.has_value());
  ASSERT_FALSE(set.has_value());
  ASSERT_FALSE(removed.has_value());
  for (const Error& e : {got.error(), set.error(), removed.error()}) {
    EXPECT_EQ(e.kind, ErrorKind::Unavailable) << e.text;
    EXPECT_FALSE(e.text.empty());
  }
}

}  // namespace
}  // namespace kalvex::keychain
