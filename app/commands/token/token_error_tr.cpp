/*
 * Maps an error kind to a fixed sentence; the returned views point at string literals, so callers
 * may keep them without copying.
 */
#include "app/commands/token/token_error_tr.hpp"

namespace kalvex::commands::token {

std::string_view token_error_tr(const pkcs11::PkcsError& error) {
  using Kind = pkcs11::PkcsErrorKind;
  constexpr std::string_view kCardUnreachable =
      "Karta erişilemedi. Cihazı çıkarıp tekrar takın ve yeniden deneyin.";
  // There is no default label, so a compiler with switch warnings can point out a new kind that
  // has no case. A value outside the enum gets the text after the switch.
  switch (error.kind) {
    case Kind::ModuleLoad:
      return "Kart sürücüsü (middleware) yüklenemedi. Sürücü kurulumunu kontrol edin.";
    case Kind::NoTokenPresent:
      return "USB token bulunamadı. Cihazın takılı olduğundan emin olun.";
    // A failed session and an unparsable certificate share one text, so the user gets the same
    // advice to replug the device.
    case Kind::Session:
    case Kind::DerParse:
      return kCardUnreachable;
    case Kind::Ambiguous:
      return "Sertifikanın imza anahtarı belirlenemedi (tek bir uygun imza anahtarı "
             "bulunamadı).";
    case Kind::LoginFailed:
      return "PIN doğrulanamadı.";
    case Kind::PinRequired:
      return "PIN girilmedi.";
    case Kind::WorkerUnavailable:
      return "İmza servisi yanıt vermiyor. Uygulamayı yeniden başlatın.";
    case Kind::NoMiddleware:
      return "Kartınıza uygun bir e-imza sürücüsü (PKCS#11) bulunamadı. ESHS kart yazılımını "
             "kurmanız gerekir.";
  }
  return kCardUnreachable;
}

}  // namespace kalvex::commands::token
