/*
 * Gives batch errors their fixed code and Turkish sentence, and folds the token layer's errors
 * into batch errors. Code and sentence come from one table row, so a change to an error's texts is
 * made in one place.
 */
#include "core/bulk/error.hpp"

#include <array>
#include <utility>

namespace kalvex::bulk {
namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// In the order of BatchError.
constexpr std::array<Entry, 16> kTable{{
    {"BOZUK_PDF", "PDF bozuk veya PDF değil, atlandı"},
    {"PAROLALI_PDF", "PDF parola korumalı, imzalanamadı"},
    {"OKUMA_HATASI", "Dosya okunamadı"},
    {"SAYFA_YOK", "İmza alanının sayfası bu belgede yok"},
    {"HAZIRLAMA_HATASI", "Belge imzaya hazırlanamadı"},
    {"FINALIZE_HATASI", "İmza paketi oluşturulamadı"},
    {"YAZMA_HATASI", "İmzalı dosya yazılamadı"},
    {"PIN_HATASI", "PIN hatalı, işlem durduruldu"},
    {"TOKEN_KILITLI", "Token kilitli, ESHS'nizden PUK ile açın"},
    {"TOKEN_CIKARILDI", "Token çıkarıldı, işlem durduruldu"},
    {"WORKER_HATASI", "İmza servisi yanıt vermiyor"},
    {"ANAHTAR_COZULEMEDI", "Sertifikanın imza anahtarı belirlenemedi"},
    {"DISK_YETERSIZ", "Hedef klasörde yeterli disk alanı yok"},
    {"SON_DENEME_ONAY_GEREKLI", "Son PIN denemesi, onay gerekiyor"},
    {"SERTIFIKA_GECERSIZ", "Sertifika doğrulanamadı, toplu imzalama başlatılmadı"},
    {"TSA_HATASI", "Zaman damgası alınamadı"},
}};

// The enumerator's value is the row index: SayfaYok is 3 and reads row 3, SAYFA_YOK. Inserting or
// moving an enumerator without its row shifts the texts of those after it.
const Entry& entry(BatchError error) { return kTable[static_cast<std::size_t>(error)]; }

}  // namespace

std::string_view code(BatchError error) { return entry(error).first; }

std::string_view reason_tr(BatchError error) { return entry(error).second; }

BatchError from_token_error(const pkcs11::PkcsError& error) {
  // There is no default label, so a compiler with switch warnings on can point out a kind added
  // later; the return below the switch covers values that match no case.
  switch (error.kind) {
    case pkcs11::PkcsErrorKind::NoTokenPresent:
    case pkcs11::PkcsErrorKind::Session:
      return BatchError::TokenCikarildi;
    case pkcs11::PkcsErrorKind::Ambiguous:
      return BatchError::AnahtarCozulemedi;
    case pkcs11::PkcsErrorKind::LoginFailed:
    // CachedPinRelogin answers PinRequired when it holds no PIN, so a missing PIN is reported with
    // the same code as a refused login.
    case pkcs11::PkcsErrorKind::PinRequired:
      return BatchError::PinHatasi;
    case pkcs11::PkcsErrorKind::ModuleLoad:
    case pkcs11::PkcsErrorKind::DerParse:
    case pkcs11::PkcsErrorKind::WorkerUnavailable:
    case pkcs11::PkcsErrorKind::NoMiddleware:
      return BatchError::WorkerHatasi;
  }
  return BatchError::WorkerHatasi;
}

}  // namespace kalvex::bulk
