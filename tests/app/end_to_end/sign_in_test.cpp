// Signing in on the real window with a second factor at the fake account
// service, and the session that "Beni hatırla" keeps in the keychain
// (gnome-keyring on the suite's session bus) coming back after a restart.
#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/app/end_to_end/signing_scenario.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

class SignInOnThePage : public SigningScenario {};

TEST_F(SignInOnThePage, ASecondFactorSignInComesBackFromTheKeychainAfterARestart) {
  const std::string email = "iki.adim@example.com";
  service().seed(
      {{"users", {{{"email", email}, {"password", std::string(kPassword)}, {"mfa", true}}}}});
  {
    DrivenApp app(app_env());
    app.wait_until_ready();
    steps::close_start_overlays(app.page());
    steps::fill_sign_in(app.page(), email, kPassword);
    EXPECT_TRUE(steps::remember_me_ticked(app.page()));
    steps::submit_sign_in(app.page());
    steps::wait_for_two_factor_form(app.page());
    steps::enter_two_factor_code(app.page(), service().last_code());
    steps::wait_until_signed_in(app.page());
    app.screenshot("signed-in");
  }
  EXPECT_EQ(service().count("/api/v2/auth/login"), 1);
  EXPECT_EQ(service().count("/api/v2/auth/2fa/verify"), 1);

  DrivenApp restarted(app_env());
  restarted.wait_until_ready();
  // The error-report question a first start left for this one.
  steps::close_start_overlays(restarted.page());
  steps::wait_until_signed_in(restarted.page());
  restarted.screenshot("restored");
  // Neither a second sign-in nor a code: the kept session was renewed.
  EXPECT_EQ(service().count("/api/v2/auth/login"), 1);
  EXPECT_EQ(service().count("/api/v2/auth/2fa/verify"), 1);
  EXPECT_GE(service().count("/api/v2/auth/refresh"), 1);
}

}  // namespace
}  // namespace kalvex::testing
