// The account commands on a desktop whose bus has no secrets service: every
// keychain call fails at once, and each command ends as documented.
#include <gtest/gtest.h>

#include "app/auth/startup.hpp"
#include "app/commands/auth/auth_commands.hpp"
#include "app/commands/security/security_commands.hpp"
#include "app/commands/session/session_commands.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/session_bus.hpp"

namespace kalvex::commands {
namespace {

using kalvex::auth::secret_of;

// Runs the account commands with a real session manager while the keychain is out of reach, and
// checks which inputs the manager's construction accepts. The fixture joins two bases, one for the
// bus and one for the fake service, and sets up the bus first at both suite and test level. The
// environment has to be in place before build_session_manager, which takes the service address and
// CA file from it. The start-up test needs no fixture because it sends no requests.
class WithoutAKeychain : public testing::BusWithoutSecretsTest, public testing::AccountServiceTest {
 protected:
  // Both bases have a function of this name, so each is called explicitly; without this override
  // the name would be ambiguous.
  static void SetUpTestSuite() {
    testing::BusWithoutSecretsTest::SetUpTestSuite();
    testing::AccountServiceTest::SetUpTestSuite();
  }
  void SetUp() override {
    testing::BusWithoutSecretsTest::SetUp();
    testing::AccountServiceTest::SetUp();
  }
  testing::TempDir home_{"home"};
};

TEST_F(WithoutAKeychain, CommandsEndAsDocumented) {
  // HOME points at the temporary directory so that the test does not touch the real user's files.
  testing::EnvOverrides env{{"HOME", home_.path().string()},
                            {"KALVEX_API_BASE_URL", fake_->base_url()},
                            {"KALVEX_API_CA_FILE", fake_->ca_file().string()}};
  auto manager = kalvex::auth::build_session_manager(std::chrono::seconds(10)).value();
  fake_->seed({{"users", {{{"email", "ali@example.com"}, {"password", "Dogru-Sifre-1"}}}}});

  // The clock covers every command below. The 20-second bound at the end would break if keychain
  // calls waited for a timeout instead of failing at once.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(session::restore_session(*manager, std::nullopt)["restore_hint"], "none");
  // The password is right, but the session cannot be stored as asked, so the whole login fails and
  // leaves nobody signed in, not even in memory.
  EXPECT_EQ(auth::auth_login(*manager, "ali@example.com", secret_of("Dogru-Sifre-1"), true, false)
                .error(),
            "Oturum bu cihazın anahtar zincirinde saklanamadı. 'Beni hatırla' seçeneği olmadan "
            "giriş yapabilirsiniz.");
  EXPECT_FALSE(manager->session_status().logged_in);
  const auto in_memory =
      auth::auth_login(*manager, "ali@example.com", secret_of("Dogru-Sifre-1"), false, false);
  ASSERT_TRUE(in_memory.has_value()) << in_memory.error();
  EXPECT_EQ((*in_memory)["kind"], "authenticated");
  EXPECT_TRUE(session::saved_accounts(*manager).empty());
  // This computer's device cannot be read: untrusted, without asking the service.
  EXPECT_EQ(security::security_device_status(*manager)->dump(),
            R"({"trusted":false,"expires_at":null,"device_id":null})");
  // Forgetting succeeds although there is no readable device, and the counts below show that the
  // service was not asked.
  EXPECT_TRUE(security::security_device_forget(*manager).is_null());
  EXPECT_EQ(fake_->count("/api/v2/auth/device/status"), 0);
  EXPECT_EQ(fake_->count("/api/v2/auth/device/revoke"), 0);
  EXPECT_TRUE(auth::auth_logout(*manager).is_null());
  EXPECT_FALSE(manager->session_status().logged_in);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(StartUp, TheHookAcceptsOnlyAnHttpsOrigin) {
  // Refused in turn for plain http, a path after the origin, a foreign scheme and a missing host.
  for (const std::string_view url :
       {"http://127.0.0.1:1", "https://127.0.0.1:1/api", "ftp://x", "https://"}) {
    SCOPED_TRACE(url);
    testing::EnvOverrides env{{"KALVEX_API_BASE_URL", std::string(url)}};
    EXPECT_FALSE(kalvex::auth::build_session_manager().has_value());
  }
  // The trailing slashes are acceptable; the unreadable CA file causes the failure. Removing only
  // that variable makes the same address work.
  testing::EnvOverrides env{{"KALVEX_API_BASE_URL", "https://127.0.0.1:1//"},
                            {"KALVEX_API_CA_FILE", "/nonexistent/ca.pem"}};
  EXPECT_FALSE(kalvex::auth::build_session_manager().has_value());
  env.unset("KALVEX_API_CA_FILE");
  EXPECT_TRUE(kalvex::auth::build_session_manager().has_value());
}

}  // namespace
}  // namespace kalvex::commands
