/*
 * Maps each verdict of the pre-sign check to the Turkish sentence for the user, or to none when
 * there is nothing to report. The sentences are string literals, so the returned views stay valid
 * for the whole run.
 */
#include "app/presign_gate/verdict_message.hpp"

namespace kalvex::presign_gate {

std::optional<std::string_view> verdict_message_tr(presign::PresignVerdict verdict,
                                                   std::optional<bool> internet_reachable) {
  using presign::PresignVerdict;
  // There is no default case, which lets a compiler with switch warnings point out a verdict added
  // later without a sentence.
  switch (verdict) {
    case PresignVerdict::Valid:
      return std::nullopt;
    case PresignVerdict::Expired:
      return "İmza sertifikanızın süresi dolmuş. Geçerli bir sertifika ile tekrar deneyin.";
    case PresignVerdict::NotYetValid:
      return "İmza sertifikanız henüz geçerlilik başlangıç tarihinde değil. Sertifikanızın "
             "geçerlilik tarihini kontrol edin.";
    case PresignVerdict::Revoked:
      return "İmza sertifikanız iptal edilmiş görünüyor. Bu sertifika ile imza atılamaz; "
             "ESHS'nizden geçerli bir sertifika edinin.";
    case PresignVerdict::Untrusted:
      return "Sertifikanız güvenilir bir kök sertifikaya kadar doğrulanamadı. ESHS ara "
             "sertifikalarınızın yüklü olduğundan emin olun.";
    case PresignVerdict::RevocationUnavailable:
      // This tests whether the probe gave an answer, not what it was. An empty value blames
      // neither side for certain, true points to the revocation service and false to the user's
      // connection.
      if (!internet_reachable) {
        return "Sertifikanızın iptal durumu doğrulanamadı (ESHS iptal servisine ulaşılamadı). "
               "İnternet bağlantınızı kontrol edip kısa süre sonra tekrar deneyin.";
      }
      if (*internet_reachable) {
        return "İnternetiniz çalışıyor, ancak sertifikanızın iptal durumu ESHS servisinden şu "
               "anda doğrulanamadı. Servis geçici olarak erişilemez olabilir; kısa süre sonra "
               "tekrar deneyin.";
      }
      return "İnternet bağlantınız yok gibi görünüyor. Bağlantınızı kontrol edip tekrar deneyin.";
    case PresignVerdict::Malformed:
      return "Seçilen sertifika okunamadı. Farklı bir sertifika seçin veya kartınızı çıkarıp "
             "tekrar takın.";
  }
  // Reached only by a value outside the listed verdicts, which shows no sentence, just as Valid
  // does.
  return std::nullopt;
}

}  // namespace kalvex::presign_gate
