#include <gtest/gtest.h>

#include <chrono>

#include "platform/keychain/keychain.hpp"
#include "tests/support/session_bus.hpp"

namespace kalvex::keychain {
namespace {

using KeychainOnABusWithoutSecrets = testing::BusWithoutSecretsTest;

TEST_F(KeychainOnABusWithoutSecrets, EveryCallFailsAtOnce) {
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
  }
}

}  // namespace
}  // namespace kalvex::keychain
