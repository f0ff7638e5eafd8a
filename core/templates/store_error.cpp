/*
 * Picks the Turkish message for a store error by its kind and fills it from the error's texts.
 */
#include "core/templates/store_error.hpp"

#include <fmt/format.h>

namespace kalvex::templates {

std::string display(const StoreError& e) {
  switch (e.kind) {
    case StoreErrorKind::Io:
      return fmt::format("depolama G/Ç hatası: {}", e.detail);
    case StoreErrorKind::Json:
      return fmt::format("kayıt JSON olarak çözümlenemedi: {}", e.detail);
    case StoreErrorKind::WrongKind:
      // The one kind with two values: detail is the expected kind, found the one read.
      return fmt::format("beklenen kayıt türü '{}', bulunan '{}'", e.detail, e.found);
    case StoreErrorKind::NotFound:
      return fmt::format("kayıt bulunamadı: {}", e.detail);
    case StoreErrorKind::InvalidId:
      return fmt::format("geçersiz kayıt kimliği: {}", e.detail);
  }
  return e.detail;
}

}  // namespace kalvex::templates
