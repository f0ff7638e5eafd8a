// The security commands tried as a new user would, against the fake service
// and the real keychain.
#include "app/commands/security/security_commands.hpp"

#include <thread>

#include "app/commands/auth/auth_commands.hpp"
#include "app/commands/session/session_commands.hpp"
#include "tests/app/auth/session_fixture.hpp"

namespace kalvex::commands {
namespace {

using kalvex::auth::copy_secret;
using kalvex::auth::secret_of;

constexpr std::string_view kPassword = "Dogru-Sifre-1";
constexpr std::string_view kStepUpNeeded = "Süreyi uzatmak için doğrulama kodu gerekir.";
constexpr std::string_view kExpired = "Oturum süresi doldu. Lütfen tekrar giriş yapın.";

// Both helpers work on users of the fake, so seed one first. sign_in_with_device also needs "mfa":
// true, because it expects the login to stop at a challenge.
class SecurityFlows : public kalvex::auth::SignedInFlows {
 protected:
  // Signs in with the second factor, remembering the device: its token.
  std::string sign_in_with_device(const std::string& email) {
    // The first true keeps the login in the keychain, the second asks to remember the device.
    const auto first = auth::auth_login(*manager_, email, secret_of(kPassword), true, true);
    EXPECT_TRUE(first && (*first)["kind"] == "mfa_required");
    // ASSERT macros need a void function, so a failed login is left by hand; the empty string then
    // fails a caller's check for the "device-" prefix.
    if (!first) return "";
    const auto challenge = secret_of((*first)["challenge_token"].get<std::string>());
    EXPECT_TRUE(
        auth::auth_verify_mfa(*manager_, challenge, "phone_otp", secret_of(fake_->last_code())));
    return stored(email + "::device");
  }
  json::Value device_entry(const std::string& token) const {
    return fake_->tokens()["devices"][token];
  }
};

// Follows one user from signed out to a changed session length: going from 7 to 30 days needs a
// step-up token, the same token is refused for 90, and going back to 7 needs none.
TEST_F(SecurityFlows, LengtheningTakesAStepUpWhoseTokenIsSpentOnce) {
  seed({{"email", "ayse@example.com"}, {"password", kPassword}, {"mfa", true}});
  // Signed out, the command answers by itself: the request list checked next must still be empty.
  EXPECT_EQ(security::security_prefs_get(*manager_).error(), kExpired);
  EXPECT_TRUE(fake_->requests().empty());
  sign_in_with_device("ayse@example.com");

  EXPECT_EQ(security::security_prefs_get(*manager_)->dump(),
            R"({"desktop_session_days":7,"trusted_device":null})");
  EXPECT_EQ(security::security_prefs_set(*manager_, 30, std::nullopt).error(), kStepUpNeeded);

  const auto init = security::security_step_up_init(*manager_, "phone_otp");
  ASSERT_TRUE(init.has_value()) << init.error();
  EXPECT_EQ((*init)["method"], "phone_otp");
  EXPECT_EQ((*init)["masked_phone"], "+905*******67");
  // Asking again at once runs into the wait between two codes. Only the start of the text is
  // compared, since the seconds left depend on timing.
  const auto again = security::security_step_up_init(*manager_, "phone_otp");
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().starts_with("Yeni kod için ")) << again.error();

  // A wrong code does not use up the step-up: the right code is still accepted in the next call.
  EXPECT_EQ(security::security_step_up_verify(*manager_, "phone_otp", secret_of("000000x")).error(),
            "Doğrulama kodu geçersiz veya süresi dolmuş.");
  const auto verified =
      security::security_step_up_verify(*manager_, "phone_otp", secret_of(fake_->last_code()));
  ASSERT_TRUE(verified.has_value()) << verified.error();
  const auto token = secret_of((*verified)["step_up_token"].get<std::string>());

  // A copy is handed over because the same token is offered again below, to show that it is spent.
  const auto lengthened = security::security_prefs_set(*manager_, 30, copy_secret(token));
  ASSERT_TRUE(lengthened.has_value()) << lengthened.error();
  EXPECT_EQ((*lengthened)["desktop_session_days"], 30);
  // Looks at the service's own record, so an answer that merely echoed the requested 30 would not
  // pass.
  EXPECT_EQ(fake_->users()["ayse@example.com"]["desktop_session_days"], 30);
  EXPECT_EQ(security::security_prefs_set(*manager_, 90, copy_secret(token)).error(), kStepUpNeeded);
  // 400 is longer than the current 30 and comes without a token, yet the error is about the range:
  // the range is checked before the step-up.
  EXPECT_EQ(security::security_prefs_set(*manager_, 400, std::nullopt).error(),
            "Geçersiz oturum süresi.");
  EXPECT_EQ((*security::security_prefs_set(*manager_, 7, std::nullopt))["desktop_session_days"], 7);
}

// The request counts add up over the whole test, so each expected number includes the steps before
// it: refreshes go 1, 2, 3 and preference calls 16, 18, 20.
TEST_F(SecurityFlows, AnExpiredTokenIsRefreshedOnceAndARejectedCodeNever) {
  seed({{"email", "veli@example.com"}, {"password", kPassword}});
  ASSERT_TRUE(auth::auth_login(*manager_, "veli@example.com", secret_of(kPassword), true, false));
  const std::string prefs = "/api/v2/auth/security-preferences";
  const std::string refresh = "/api/v2/auth/refresh";

  // Eight commands on one expired token: one refresh, each repeats its call.
  fake_->expire_tokens();
  std::vector<std::thread> callers;
  std::atomic<int> succeeded = 0;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      if (security::security_prefs_get(*manager_)) ++succeeded;
    });
  }
  // All callers must be done before the counts are read, or late repeats would be missed.
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(succeeded, 8);
  EXPECT_EQ(fake_->count(refresh), 1);
  // Eight first calls refused for the expired token plus eight repeats after the shared refresh
  // make 16.
  EXPECT_EQ(fake_->count(prefs), 16);

  // A 401 without a code: one refresh, two requests; a second 401 ends it.
  fake_->force({{"path", prefs}, {"status", 401}, {"body", ""}});
  EXPECT_TRUE(security::security_prefs_get(*manager_).has_value());
  EXPECT_EQ(fake_->count(refresh), 2);
  EXPECT_EQ(fake_->count(prefs), 18);
  // A forced answer serves one request, so two are queued: one for the call and one for its repeat
  // after the refresh.
  fake_->force({{"path", prefs}, {"status", 401}, {"body", ""}});
  fake_->force({{"path", prefs}, {"status", 401}, {"body", ""}});
  EXPECT_EQ(security::security_prefs_get(*manager_).error(), kExpired);
  EXPECT_EQ(fake_->count(refresh), 3);
  // 18 plus the call and its one repeat make 20; a third try would show here.
  EXPECT_EQ(fake_->count(prefs), 20);

  // A rejected code answered 401 is no expired session.
  const std::string verify = "/api/v2/auth/step-up/verify";
  // The error code in the body sets this 401 apart from an expired token, so the call is neither
  // repeated nor followed by a refresh, and the count stays at 3.
  fake_->force({{"path", verify}, {"status", 401}, {"body", R"({"error":"VERIFICATION_FAILED"})"}});
  EXPECT_EQ(security::security_step_up_verify(*manager_, "phone_otp", secret_of("1")).error(),
            "Giriş bilgileri doğrulanamadı.");
  EXPECT_EQ(fake_->count(verify), 1);
  EXPECT_EQ(fake_->count(refresh), 3);
}

TEST_F(SecurityFlows, ForgettingThisComputerRevokesOnlyItsDevice) {
  seed({{"email", "can@example.com"}, {"password", kPassword}, {"mfa", true}});
  // Signed out: untrusted and nothing asked, the keychain untouched.
  store("can@example.com::device", "device-planted");
  EXPECT_EQ(security::security_device_status(*manager_)->dump(),
            R"({"trusted":false,"expires_at":null,"device_id":null})");
  EXPECT_TRUE(security::security_device_forget(*manager_).is_null());
  EXPECT_EQ(stored("can@example.com::device"), "device-planted");
  EXPECT_TRUE(fake_->requests().empty());

  // Another computer's device (its keychain is not this one), then this one's.
  const std::string other = sign_in_with_device("can@example.com");
  ASSERT_TRUE(other.starts_with("device-")) << other;
  // With the first device's entry gone, the next sign-in has no device to present, goes through
  // the second factor again and receives a device of its own.
  keychain::Keychain(std::string(build_settings::kBundleId), "test")
      .remove("can@example.com::device")
      .value();
  // A new manager starts without the earlier session in memory, as another start of the
  // application would.
  manager_ = new_manager();
  const std::string mine = sign_in_with_device("can@example.com");
  ASSERT_TRUE(mine.starts_with("device-")) << mine;
  // Stops here if both are the same device, since the revoked checks below would then contradict
  // each other.
  ASSERT_NE(mine, other);

  const auto status = security::security_device_status(*manager_);
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_EQ((*status)["trusted"], true);
  EXPECT_TRUE((*status)["expires_at"].is_string());
  EXPECT_TRUE((*status)["device_id"].is_string());

  // Kept for comparison: forgetting the device must leave the stored login as it was.
  const std::string refresh_token = stored("can@example.com");
  EXPECT_TRUE(security::security_device_forget(*manager_).is_null());
  // Read from the service's records, which shows that the revoke arrived and named this computer's
  // token only.
  EXPECT_EQ(device_entry(mine)["revoked"], true);
  EXPECT_EQ(device_entry(other)["revoked"], false);
  EXPECT_EQ(stored("can@example.com::device"), "<none>");
  EXPECT_EQ(stored("can@example.com"), refresh_token);
  EXPECT_EQ(session::saved_accounts(*manager_)[0]["id"], "can@example.com");
  EXPECT_TRUE(manager_->session_status().logged_in);

  // Without a device entry: untrusted, nothing asked.
  const int asked = fake_->count("/api/v2/auth/device/status");
  EXPECT_EQ((*security::security_device_status(*manager_))["trusted"], false);
  EXPECT_EQ(fake_->count("/api/v2/auth/device/status"), asked);

  // An unreachable service: the entry goes all the same.
  store("can@example.com::device", "device-unsent");
  fake_->force({{"path", "/api/v2/auth/device/revoke"}, {"drop", true}});
  EXPECT_TRUE(security::security_device_forget(*manager_).is_null());
  EXPECT_EQ(stored("can@example.com::device"), "<none>");
  EXPECT_EQ(stored("can@example.com"), refresh_token);
  EXPECT_TRUE(manager_->session_status().logged_in);
}

}  // namespace
}  // namespace kalvex::commands
