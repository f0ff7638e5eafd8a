/*
 * Checks the value side of signing in: how a challenge is built from the server's method names,
 * how outcomes and session states become JSON, and which text an error yields for the log and for
 * the user. Each test builds its values in place and compares whole results, with no service or
 * keychain involved. JSON is compared as dumped text, so key order and null fields are part of
 * what is fixed here.
 */
#include <gtest/gtest.h>

#include "app/auth/types.hpp"
#include "app/commands/auth/user_message.hpp"

namespace kalvex::auth {
namespace {

// Matching is by exact case, so "Totp" is not taken for Totp. Order and duplicates survive: totp,
// passkey, phone_otp, totp gives Totp, PhoneOtp, Totp. An empty list falls back to PhoneOtp, but a
// lone "passkey" does not: it leaves the methods empty and sets passkey_only.
TEST(Challenge, OffersTheKnownMethodsWithoutPasskeys) {
  struct Case {
    std::vector<std::string> server;
    std::vector<AuthMethod> methods;
    bool passkey_only;
  };
  const Case cases[] = {
      {{"passkey"}, {}, true},
      {{"sms", "Totp"}, {AuthMethod::PhoneOtp}, false},
      {{}, {AuthMethod::PhoneOtp}, false},
      {{"totp", "passkey", "phone_otp", "totp"},
       {AuthMethod::Totp, AuthMethod::PhoneOtp, AuthMethod::Totp},
       false},
  };
  for (const Case& c : cases) {
    const Challenge challenge = Challenge::make(secret_of("t"), std::nullopt, c.server);
    EXPECT_EQ(challenge.methods, c.methods);
    EXPECT_EQ(challenge.passkey_only, c.passkey_only);
    EXPECT_EQ(challenge.expires_at, std::nullopt);
  }
}

TEST(Records, DisplayNamesAndTaggedOutcomes) {
  EXPECT_EQ(display_name({"a@b.c", "  Ayşe ", std::nullopt, false, {}}), "Ayşe");
  // Names are trimmed before they are judged, so " " and "" both count as missing and the email is
  // shown instead.
  EXPECT_EQ(display_name({"a@b.c", " ", "", false, {}}), "a@b.c");
  EXPECT_EQ(display_name({"a@b.c", "Ali", " Veli ", false, {}}), "Ali Veli");

  EXPECT_EQ(to_json(LoginOutcome{SetupRequired{}}).dump(), R"({"kind":"setup_required"})");
  EXPECT_EQ(to_json(SetupOutcome{CompletePending{"bekleyin"}}).dump(),
            R"({"kind":"complete_pending","message":"bekleyin"})");
  const SessionState state = SessionState::authenticated({"a@b.c", "Ali", std::nullopt, true, {}});
  EXPECT_EQ(to_json(RegisterOutcome{state}).dump(),
            R"({"kind":"authenticated","logged_in":true,"email":"a@b.c","display_name":"Ali",)"
            R"("is_admin":true,"restore_hint":"none"})");
  // Serialized on its own, a session state carries no "kind"; the tag belongs to the outcome that
  // wraps it, as in RegisterOutcome above.
  EXPECT_EQ(
      to_json(SessionState::logged_out_with_hint("network")).dump(),
      R"({"logged_in":false,"email":"","display_name":"","is_admin":false,"restore_hint":"network"})");
  EXPECT_EQ(to_json(ResendInfo{}).dump(), R"({"masked_phone":null,"retry_after_seconds":null})");
}

TEST(AuthErrorTexts, LogTextsAndDebugForms) {
  EXPECT_EQ(display(AuthError::http(502)), "backend returned status 502");
  EXPECT_EQ(display(AuthError::malformed("me body")), "malformed response: me body");
  EXPECT_EQ(diagnostic(AuthError::malformed("me body")), R"(Malformed("me body"))");
  AuthError wait = AuthError::of(AuthErrorKind::ResendTooSoon);
  EXPECT_EQ(diagnostic(wait), "ResendTooSoon { retry_after_seconds: None }");
  wait.retry_after_seconds = 42;
  EXPECT_EQ(diagnostic(wait), "ResendTooSoon { retry_after_seconds: Some(42) }");
}

TEST(UserMessage, TurkishTextsForEveryError) {
  using commands::auth::user_message;
  using enum AuthErrorKind;
  AuthError wait = AuthError::of(ResendTooSoon);
  wait.retry_after_seconds = 42;
  EXPECT_EQ(user_message(wait), "Yeni kod için 42 saniye bekleyin.");
  EXPECT_EQ(user_message(AuthError::of(StepUpResendTooSoon)),
            "Yeni kod istemek için lütfen biraz bekleyin.");
  // A message made only of blanks counts as none, so the default text is used; "Kısa" below is
  // passed through as it is.
  EXPECT_EQ(user_message({WeakPassword, 0, std::nullopt, "  \t"}),
            "Şifre yeterince güçlü değil. En az 10 karakter, bir büyük harf, bir küçük harf ve bir "
            "rakam kullanın.");
  EXPECT_EQ(user_message({WeakPassword, 0, std::nullopt, "Kısa"}), "Kısa");
  // These errors share one text, so details such as status 500 or "me body" stay out of what the
  // user reads.
  for (const AuthError& e :
       {AuthError::http(500), AuthError::of(VerificationFailed), AuthError::malformed("me body")}) {
    EXPECT_EQ(user_message(e), "Giriş bilgileri doğrulanamadı.");
  }
  EXPECT_EQ(user_message(AuthError::of(Network)),
            "Sunucuya ulaşılamadı. Bağlantınızı kontrol edin.");
  EXPECT_EQ(user_message(AuthError::of(KeychainUnavailable)),
            "Oturum bu cihazın anahtar zincirinde saklanamadı. 'Beni hatırla' seçeneği olmadan "
            "giriş yapabilirsiniz.");

  EXPECT_EQ(commands::auth::parse_method("totp"), AuthMethod::Totp);
  EXPECT_EQ(commands::auth::parse_method("passkey").error(),
            "Passkey bu sürümde desteklenmiyor. Telefon veya TOTP ile devam edin.");
  EXPECT_EQ(commands::auth::parse_method("TOTP").error(), "Geçersiz doğrulama yöntemi.");
}

}  // namespace
}  // namespace kalvex::auth
