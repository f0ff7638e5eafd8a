#pragma once

#include <expected>
#include <string>

namespace kalvex::zlib {

enum class ErrorKind {
  Stream,  // the library refused the stream or its parameters
  Data,    // the compressed bytes are not a whole DEFLATE stream
};

struct Error {
  ErrorKind kind;
  std::string text;  // "deflate: <the library's message>" or "inflate: <...>"
};

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

}  // namespace kalvex::zlib
