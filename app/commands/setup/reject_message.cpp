/*
 * Picks the Turkish sentence for a refused module path by a switch over the reasons. Each return
 * is a string literal, so the view stays valid for the whole run of the program.
 */
#include "app/commands/setup/reject_message.hpp"

namespace kalvex::commands::setup {

std::string_view reject_message(pkcs11::manual_path::ManualPathReject reject) {
  using R = pkcs11::manual_path::ManualPathReject;
  switch (reject) {
    case R::NotAbsolute:
      return "Geçerli bir tam dosya yolu seçin.";
    case R::OutsideSystemDirs:
      return "Yalnız sistem dizinindeki kart yazılımı seçilebilir (ör. Program Files, System32, "
             "/usr/lib).";
    case R::TempDirectory:
      return "İndirilenler veya Geçici klasördeki dosyalar güvenlik gereği kabul edilmez. Yalnız "
             "ESHS'nizin resmî kart yazılımını seçin.";
    case R::NetworkShare:
      return "Ağ paylaşımındaki (UNC) dosyalar kabul edilmez.";
    case R::NotFound:
      return "Seçilen dosya bulunamadı.";
  }
  // Covers values outside the enumerators. With no default label, a compiler can point out a newly
  // added reason; until it has a case, it reads as not found.
  return "Seçilen dosya bulunamadı.";
}

}  // namespace kalvex::commands::setup
