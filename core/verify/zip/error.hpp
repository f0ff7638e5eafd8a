#pragma once

#include <expected>
#include <string>

namespace kalvex::verify::zip {

enum class ErrorKind {
  Malformed,    // the bytes are not a well-formed archive, or hide bytes outside its entries
  Unsupported,  // ZIP64, encryption, a compression method other than stored and deflate
  Limit,        // more entries, larger entries or a higher ratio than the reader takes
  Mismatch,     // a size, the local header or the CRC-32 disagrees with the central directory
};

// `text` is the Turkish reason the verification note quotes.
struct Error {
  ErrorKind kind;
  std::string text;
};

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

}  // namespace kalvex::verify::zip
