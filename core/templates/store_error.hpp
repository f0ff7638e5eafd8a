#pragma once

#include <expected>
#include <string>

namespace kalvex::templates {

enum class StoreErrorKind { Io, Json, WrongKind, NotFound, InvalidId };

struct StoreError {
  StoreErrorKind kind;
  std::string detail;  // the system's or the reader's text, the id, or the expected kind
  std::string found;   // WrongKind: the kind the file holds
};

// The Turkish text the page shows unchanged: "depolama G/Ç hatası: {}",
// "kayıt JSON olarak çözümlenemedi: {}", "beklenen kayıt türü '{}', bulunan
// '{}'", "kayıt bulunamadı: {}", "geçersiz kayıt kimliği: {}".
std::string display(const StoreError& e);

template <class T>
using StoreResult = std::expected<T, StoreError>;

}  // namespace kalvex::templates
