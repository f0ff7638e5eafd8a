#pragma once

#include <expected>
#include <string>

namespace kalvex::incremental {

enum class ErrorKind {
  Parse,        // the input is not a PDF the reader can load
  Structure,    // a part the revision builds on is missing or malformed
  Unsupported,  // a well-formed input this writer does not append to
  TooLarge,     // offsets would not fit the fixed-width byte range
};

// Why a revision could not be built; `text` is the English log text.
struct Error {
  ErrorKind kind = ErrorKind::Structure;
  std::string text;
};

inline Error parse_error(std::string text) { return {ErrorKind::Parse, std::move(text)}; }
inline Error structure_error(std::string text) { return {ErrorKind::Structure, std::move(text)}; }
inline Error unsupported(std::string text) { return {ErrorKind::Unsupported, std::move(text)}; }
inline Error too_large(std::string text) { return {ErrorKind::TooLarge, std::move(text)}; }

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

}  // namespace kalvex::incremental
