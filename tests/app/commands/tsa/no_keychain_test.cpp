// Stored credentials on a desktop whose bus has no secrets service: every
// call fails at once with its own text.
#include <gtest/gtest.h>

#include <chrono>

#include "app/auth/startup.hpp"
#include "app/commands/tsa/credential_commands.hpp"
#include "app/tsa_credential/credential.hpp"
#include "tests/support/session_bus.hpp"

namespace kalvex::testing {
namespace {

TEST_F(BusWithoutSecretsTest, CredentialCallsFailAtOnce) {
  const auto store = auth::keyring_store();
  const auto started = std::chrono::steady_clock::now();
  const SecretBuffer password(as_bytes("parola"));
  EXPECT_EQ(commands::tsa::tsa_set_custom_credential(*store, "https://t", "ali", password).error(),
            "Kimlik bilgileri güvenli depoya kaydedilemedi.");
  EXPECT_EQ(commands::tsa::tsa_clear_custom_credential(*store, "https://t").error(),
            "Kimlik bilgileri silinemedi.");
  const auto loaded = tsa_credential::load_credential(*store, "https://t");
  ASSERT_FALSE(loaded);
  EXPECT_FALSE(loaded.error().empty());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kalvex::testing
