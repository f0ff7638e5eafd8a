// The account commands tried as a new user would, against the fake service
// and the real keychain.
#include "app/commands/auth/auth_commands.hpp"
#include "app/commands/session/session_commands.hpp"
#include "base/file.hpp"
#include "tests/app/auth/session_fixture.hpp"

namespace kalvex::commands {
namespace {

using kalvex::auth::secret_of;
using kalvex::auth::SignedInFlows;

using AccountCommands = SignedInFlows;

// Each test drives the account commands through one session manager and then compares the
// command's own reply, the keychain entries read with stored(), and the requests the fake service
// recorded. Accounts have to be seeded before a login can succeed. Replacing manager_ with
// new_manager() drops what was held in memory while the keychain and the saved list stay, so what
// works afterwards came from disk or keychain. Counting requests separates a refusal made locally
// from one made by the service.
constexpr std::string_view kPassword = "Dogru-Sifre-1";

TEST_F(AccountCommands, RememberedLoginIsRestoredByANewProcessAndLogoutClearsIt) {
  // The address is seeded in mixed case but typed in lower case. The login reply shows the
  // service's spelling, while the keychain entry and the saved account's id use the lower-case
  // one.
  seed({{"email", "Ali@Example.com"}, {"password", kPassword}, {"first_name", "Ali"}});
  EXPECT_EQ(
      auth::auth_login(*manager_, "ali@example.com", secret_of("yanlis"), true, false).error(),
      "Giriş bilgileri doğrulanamadı.");
  const auto login =
      auth::auth_login(*manager_, "ali@example.com", secret_of(kPassword), true, false);
  ASSERT_TRUE(login.has_value()) << login.error();
  // Comparing the dumped text fixes the key order as well as the values. With no last name seeded,
  // display_name is the first name alone.
  EXPECT_EQ(login->dump(), R"({"kind":"authenticated","logged_in":true,"email":"Ali@Example.com",)"
                           R"("display_name":"Ali","is_admin":false,"restore_hint":"none"})");
  EXPECT_EQ(stored("ali@example.com"), fake_->newest_refresh_token("ali@example.com"));
  EXPECT_EQ(session::saved_accounts(*manager_)[0]["id"], "ali@example.com");
  EXPECT_EQ(testing::mode_of(accounts_file()), 0600);

  // A new process: nothing in memory, the keychain and the saved list remain.
  manager_ = new_manager();
  // Building a manager restores nothing by itself; the session returns only through
  // restore_session.
  EXPECT_EQ(session::session_status(*manager_)["logged_in"], false);
  // No account is named, so the restore has to find the one in the saved list.
  const auto restored = session::restore_session(*manager_, std::nullopt);
  EXPECT_EQ(restored["logged_in"], true) << restored.dump();
  // If the service issued a new refresh token during the restore, the keychain must hold that one,
  // or the next start would present an outdated token.
  EXPECT_EQ(stored("ali@example.com"), fake_->newest_refresh_token("ali@example.com"));

  ASSERT_TRUE(auth::auth_logout(*manager_).is_null());
  const auto requests = fake_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/api/v2/auth/logout");
  // The device token is null because this login did not ask to remember the device. The refresh
  // token sent is the newest one, the same that the keychain held until now.
  EXPECT_EQ(as_text(requests.back().body), R"({"device_token":null,"refresh_token":")" +
                                               fake_->newest_refresh_token("ali@example.com") +
                                               "\"}");
  EXPECT_EQ(stored("ali@example.com"), "<none>");
  EXPECT_TRUE(session::saved_accounts(*manager_).empty());
  EXPECT_EQ(session::session_status(*manager_)["logged_in"], false);
}

TEST_F(AccountCommands, LoginWithoutRememberMeKeepsTheSessionInMemoryOnly) {
  seed({{"email", "veli@example.com"}, {"password", kPassword}});
  // Leaving the remember-me choice unset counts as not remembering, and the accounts file is then
  // not even created.
  ASSERT_TRUE(
      auth::auth_login(*manager_, "veli@example.com", secret_of(kPassword), std::nullopt, false));
  EXPECT_EQ(session::session_status(*manager_)["logged_in"], true);
  EXPECT_EQ(stored("veli@example.com"), "<none>");
  EXPECT_FALSE(std::filesystem::exists(accounts_file()));
}

TEST_F(AccountCommands, TwoFactorLoginAndTheRememberedDevice) {
  seed({{"email", "ayse@example.com"}, {"password", kPassword}, {"mfa", true}});
  // Both remember choices are given here and not repeated at verification, so the manager has to
  // carry them across the challenge.
  const auto first =
      auth::auth_login(*manager_, "ayse@example.com", secret_of(kPassword), true, true);
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_EQ((*first)["kind"], "mfa_required");
  EXPECT_EQ((*first)["methods"], (json::Value{"phone_otp", "totp"}));
  const auto challenge = secret_of((*first)["challenge_token"].get<std::string>());

  // The count is taken first so that the two refusals below can be shown to stay local: an
  // unsupported method must not cost a request or a try at the code.
  const int before = fake_->count("/api/v2/auth/2fa/verify");
  EXPECT_EQ(auth::auth_verify_mfa(*manager_, challenge, "passkey", secret_of("1")).error(),
            "Passkey bu sürümde desteklenmiyor. Telefon veya TOTP ile devam edin.");
  EXPECT_EQ(auth::auth_resend_otp(*manager_, challenge, "sms").error(),
            "Geçersiz doğrulama yöntemi.");
  EXPECT_EQ(fake_->count("/api/v2/auth/2fa/verify"), before);
  EXPECT_EQ(fake_->count("/api/v2/auth/2fa/init"), 0);

  // The method is valid this time, but the login has only just happened. The number of seconds
  // depends on timing, so only the text around it is compared.
  const auto too_soon = auth::auth_resend_otp(*manager_, challenge, "phone_otp");
  ASSERT_FALSE(too_soon.has_value());
  EXPECT_TRUE(too_soon.error().starts_with("Yeni kod için ")) << too_soon.error();
  EXPECT_TRUE(too_soon.error().ends_with(" saniye bekleyin.")) << too_soon.error();

  // A wrong code must leave the challenge usable, because the correct code is sent with the same
  // challenge right after.
  EXPECT_EQ(auth::auth_verify_mfa(*manager_, challenge, "phone_otp", secret_of("000000x")).error(),
            "Giriş bilgileri doğrulanamadı.");
  const auto state =
      auth::auth_verify_mfa(*manager_, challenge, "phone_otp", secret_of(fake_->last_code()));
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ((*state)["logged_in"], true);
  // The device token has its own keychain entry, the account id followed by "::device", apart from
  // the refresh token.
  const std::string device = stored("ayse@example.com::device");
  ASSERT_TRUE(device.starts_with("device-")) << device;

  // The next login sends the device token and needs no code.
  manager_ = new_manager();
  // Remember-me is false this time, yet the stored device token is still used: the two choices are
  // independent.
  const auto again =
      auth::auth_login(*manager_, "ayse@example.com", secret_of(kPassword), false, true);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)["kind"], "authenticated");
  const auto requests = fake_->requests();
  // The search runs backwards because the first login is recorded too, and it was sent before a
  // device token existed.
  const auto login_request = std::ranges::find_if(
      requests.rbegin(), requests.rend(),
      [](const testing::RecordedRequest& r) { return r.path == "/api/v2/auth/login"; });
  ASSERT_NE(login_request, requests.rend());
  const auto body = json::parse_strict(as_text(login_request->body));
  EXPECT_EQ(body.value()["device_token"], device);
}

TEST_F(AccountCommands, ADeviceTokenIsKeptOnlyWhenTheLoginAskedToRememberTheDevice) {
  seed({{"email", "can@example.com"}, {"password", kPassword}});
  for (const bool remember_device : {false, true}) {
    SCOPED_TRACE(remember_device);
    ASSERT_TRUE(auth::auth_login(*manager_, "can@example.com", secret_of(kPassword), false,
                                 remember_device));
    // A verification reply that carries a device token, with tokens the fake accepts.
    const json::Value reply{{"access_token", std::string(manager_->access_token()->view())},
                            {"refresh_token", fake_->newest_refresh_token("can@example.com")},
                            {"device_token", "device-forced"}};
    // The forced reply stands in for a real challenge, so the token "ch" and the code need not be
    // known to the service. What differs between the passes is the choice made at the preceding
    // login.
    fake_->force({{"path", "/api/v2/auth/2fa/verify"}, {"status", 200}, {"body", reply.dump()}});
    ASSERT_TRUE(auth::auth_verify_mfa(*manager_, secret_of("ch"), "totp", secret_of("123456")));
    EXPECT_EQ(stored("can@example.com::device"), remember_device ? "device-forced" : "<none>");
  }
}

TEST_F(AccountCommands, RegistrationThroughAPendingSetupSendsTheConsentOnceAfter) {
  // With no registration waiting, completing a setup reports an expired session. The last line of
  // the test expects the same once the setup has been used up.
  EXPECT_EQ(auth::auth_complete_setup(*manager_).error(),
            "Oturum süresi doldu. Lütfen tekrar giriş yapın.");
  // One refusal is enough to make the verification below end as complete_pending and let the
  // following attempt succeed.
  fake_->seed({{"users", json::Value::array()}, {"registration_setup_refusals", 1}});
  const auto registered =
      auth::auth_register(*manager_, " deniz@example.com ", secret_of(kPassword), " Deniz ", "Ak",
                          "+905551110000", true, true);
  ASSERT_TRUE(registered.has_value()) << registered.error();
  ASSERT_EQ((*registered)["kind"], "otp_required");
  // Changing the phone returns a challenge of its own, and the verification below uses that one
  // instead of the token from the registration.
  const auto moved = auth::auth_change_register_phone(
      *manager_, secret_of((*registered)["challenge_token"].get<std::string>()), " +905552220000 ");
  ASSERT_TRUE(moved.has_value()) << moved.error();
  EXPECT_FALSE(moved->contains("kind"));
  EXPECT_EQ(fake_->users()["deniz@example.com"]["phone"], "+905552220000");

  const auto pending = auth::auth_verify_setup_otp(
      *manager_, secret_of((*moved)["challenge_token"].get<std::string>()),
      secret_of(fake_->last_code()));
  ASSERT_TRUE(pending.has_value()) << pending.error();
  EXPECT_EQ(pending->dump(),
            R"({"kind":"complete_pending","message":"Giriş bilgileri doğrulanamadı."})");
  // The consent has to wait until the setup is complete; sending it while pending would make this
  // count 1.
  EXPECT_EQ(fake_->count("/api/v2/users/me/preferences"), 0);

  // The call takes only the manager, so whatever is needed to finish, the consent included, was
  // kept there since the registration.
  const auto done = auth::auth_complete_setup(*manager_);
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_EQ((*done)["kind"], "authenticated");
  EXPECT_EQ((*done)["display_name"], "Deniz Ak");
  EXPECT_EQ(fake_->count("/api/v2/users/me/preferences"), 1);
  EXPECT_EQ(fake_->users()["deniz@example.com"]["marketing_consent"], true);
  EXPECT_EQ(stored("deniz@example.com"), fake_->newest_refresh_token("deniz@example.com"));
  EXPECT_EQ(auth::auth_complete_setup(*manager_).error(),
            "Oturum süresi doldu. Lütfen tekrar giriş yapın.");
}

TEST_F(AccountCommands, RestoreTakesOnlyASavedAccountAndForgetOnlyDeletesOne) {
  // Both entries are written straight to the keychain and are missing from the saved list. One
  // looks like an account and the other holds credentials of another kind, so a restore that
  // trusted the keychain alone would pick them up.
  store("mallory@example.com", "planted");
  store("tsa-cred:https://tsa.example", R"({"user":"u","password":"p"})");
  EXPECT_EQ(session::restore_session(*manager_, "mallory@example.com")["restore_hint"], "none");
  EXPECT_EQ(session::restore_session(*manager_, "tsa-cred:https://tsa.example")["restore_hint"],
            "none");
  EXPECT_TRUE(session::forget_account(*manager_, "tsa-cred:https://tsa.example").empty());
  // Neither restore reached the service, so the planted token was never sent.
  EXPECT_TRUE(fake_->requests().empty());
  EXPECT_EQ(stored("tsa-cred:https://tsa.example"), R"({"user":"u","password":"p"})");
}

}  // namespace
}  // namespace kalvex::commands
