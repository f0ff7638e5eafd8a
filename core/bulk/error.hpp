#pragma once

#include <cstdint>
#include <string_view>

#include "core/pkcs11/error.hpp"

namespace kalvex::bulk {

// What went wrong with one file or with a whole bulk run. The codes are
// stable: the page compares them and the CSV report stores them.
enum class BatchError : std::uint8_t {
  BozukPdf,
  ParolaliPdf,
  OkumaHatasi,
  SayfaYok,
  HazirlamaHatasi,
  FinalizeHatasi,
  YazmaHatasi,
  PinHatasi,
  TokenKilitli,
  TokenCikarildi,
  WorkerHatasi,
  AnahtarCozulemedi,
  DiskYetersiz,
  SonDenemeOnayGerekli,
  SertifikaGecersiz,
  TsaHatasi,
};

// "BOZUK_PDF", "PAROLALI_PDF", ...
std::string_view code(BatchError error);

// The Turkish sentence shown beside the code, without a final full stop.
std::string_view reason_tr(BatchError error);

// The batch error a failure of the batch signer stands for.
BatchError from_token_error(const pkcs11::PkcsError& error);

}  // namespace kalvex::bulk
