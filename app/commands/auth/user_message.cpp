/*
 * Translates account errors into the Turkish sentences the page shows, and the page's method names
 * into AuthMethod values. Most sentences depend on the error's kind alone; the resend wait can
 * also name the seconds left, and a weak password can show the error's own text.
 */
#include "app/commands/auth/user_message.hpp"

#include <fmt/format.h>

namespace kalvex::commands::auth {
namespace {

using kalvex::auth::AuthError;
using kalvex::auth::AuthErrorKind;

std::string wait_text(const AuthError& e) {
  // With retry_after_seconds at 30 the text reads "Yeni kod için 30 saniye bekleyin."; without a
  // value it names no time.
  if (e.retry_after_seconds)
    return fmt::format("Yeni kod için {} saniye bekleyin.", *e.retry_after_seconds);
  return "Yeni kod istemek için lütfen biraz bekleyin.";
}

bool is_blank(std::string_view text) {
  // An empty text counts as blank too, since the search then also ends at npos.
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

std::string user_message(const AuthError& e) {
  switch (e.kind) {
    case AuthErrorKind::Network:
      return "Sunucuya ulaşılamadı. Bağlantınızı kontrol edin.";
    case AuthErrorKind::SessionExpired:
      return "Oturum süresi doldu. Lütfen tekrar giriş yapın.";
    case AuthErrorKind::TooManyAttempts:
      return "Çok fazla hatalı deneme yapıldı. Lütfen tekrar giriş yapın.";
    case AuthErrorKind::SmsRateLimited:
      return "SMS gönderim sınırına ulaşıldı. Lütfen bir süre sonra tekrar deneyin.";
    case AuthErrorKind::ResendTooSoon:
    case AuthErrorKind::StepUpResendTooSoon:
      return wait_text(e);
    case AuthErrorKind::EmailTaken:
      return "Bu e-posta adresi zaten kayıtlı. Giriş yapmayı deneyin.";
    case AuthErrorKind::PhoneTaken:
      return "Bu telefon numarası zaten kayıtlı. Giriş yapmayı deneyin.";
    case AuthErrorKind::InvalidPhone:
      return "Telefon numarası geçersiz. Örnek: 0555 123 45 67";
    case AuthErrorKind::WeakPassword:
      // The error's own text wins when it has something to show; a blank one would leave the page
      // with an empty message, so the general rules replace it.
      if (!is_blank(e.text)) return e.text;
      return "Şifre yeterince güçlü değil. En az 10 karakter, bir büyük harf, bir küçük harf ve "
             "bir rakam kullanın.";
    case AuthErrorKind::StepUpRequired:
      return "Süreyi uzatmak için doğrulama kodu gerekir.";
    case AuthErrorKind::StepUpInvalid:
      return "Doğrulama kodu geçersiz veya süresi dolmuş.";
    case AuthErrorKind::InvalidSessionDays:
      return "Geçersiz oturum süresi.";
    case AuthErrorKind::KeychainUnavailable:
      return "Oturum bu cihazın anahtar zincirinde saklanamadı. 'Beni hatırla' seçeneği olmadan "
             "giriş yapabilirsiniz.";
    case AuthErrorKind::Http:
    case AuthErrorKind::VerificationFailed:
    case AuthErrorKind::Malformed:
      return "Giriş bilgileri doğrulanamadı.";
  }
  // The switch has no default label, so a compiler can warn about a kind that lacks a case; such a
  // kind ends up at this sentence.
  return "Giriş bilgileri doğrulanamadı.";
}

std::expected<kalvex::auth::AuthMethod, std::string> parse_method(std::string_view text) {
  using kalvex::auth::AuthMethod;
  // Names are compared exactly, letter case included: "TOTP" is refused.
  if (text == "totp") return AuthMethod::Totp;
  if (text == "phone_otp") return AuthMethod::PhoneOtp;
  if (text == "passkey") {
    return std::unexpected("Passkey bu sürümde desteklenmiyor. Telefon veya TOTP ile devam edin.");
  }
  return std::unexpected("Geçersiz doğrulama yöntemi.");
}

}  // namespace kalvex::commands::auth
