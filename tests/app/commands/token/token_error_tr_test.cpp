#include "app/commands/token/token_error_tr.hpp"

#include <gtest/gtest.h>

namespace kalvex::commands::token {
namespace {

using pkcs11::PkcsError;
using pkcs11::PkcsErrorKind;

TEST(TokenErrorTr, GivesOneSentencePerKindWhateverThePayload) {
  const pkcs11::BindingError binding = pkcs11::BindingError::call("C_Login", 0xa0);
  struct Case {
    PkcsError error;
    PkcsError same_kind_other_payload;
    std::string_view text;
  };
  const Case cases[] = {
      {PkcsError::module_load("/usr/lib/a.so", binding), PkcsError::module_load("/b.so", {}),
       "Kart sürücüsü (middleware) yüklenemedi. Sürücü kurulumunu kontrol edin."},
      {PkcsError::of(PkcsErrorKind::NoTokenPresent), PkcsError::of(PkcsErrorKind::NoTokenPresent),
       "USB token bulunamadı. Cihazın takılı olduğundan emin olun."},
      {PkcsError::session(binding), PkcsError::session({}),
       "Karta erişilemedi. Cihazı çıkarıp tekrar takın ve yeniden deneyin."},
      {PkcsError::ambiguous("2 private keys"), PkcsError::ambiguous(""),
       "Sertifikanın imza anahtarı belirlenemedi (tek bir uygun imza anahtarı bulunamadı)."},
      {PkcsError::der_parse("sign-worker killed by signal"), PkcsError::der_parse(""),
       "Karta erişilemedi. Cihazı çıkarıp tekrar takın ve yeniden deneyin."},
      {PkcsError::of(PkcsErrorKind::LoginFailed), PkcsError::of(PkcsErrorKind::LoginFailed),
       "PIN doğrulanamadı."},
      {PkcsError::of(PkcsErrorKind::PinRequired), PkcsError::of(PkcsErrorKind::PinRequired),
       "PIN girilmedi."},
      {PkcsError::of(PkcsErrorKind::WorkerUnavailable),
       PkcsError::of(PkcsErrorKind::WorkerUnavailable),
       "İmza servisi yanıt vermiyor. Uygulamayı yeniden başlatın."},
      {PkcsError::of(PkcsErrorKind::NoMiddleware), PkcsError::of(PkcsErrorKind::NoMiddleware),
       "Kartınıza uygun bir e-imza sürücüsü (PKCS#11) bulunamadı. ESHS kart yazılımını kurmanız "
       "gerekir."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(token_error_tr(c.error), c.text);
    EXPECT_EQ(token_error_tr(c.same_kind_other_payload), c.text);
  }
}

}  // namespace
}  // namespace kalvex::commands::token
