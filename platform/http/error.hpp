#pragma once

#include <expected>
#include <string>

namespace kalvex::http {

enum class ErrorKind {
  Setup,         // the request could not be prepared (bad option, no TLS support, bad header)
  Transport,     // resolution, connection, TLS or protocol failure
  Timeout,       // the connect or total time limit ran out
  BodyTooLarge,  // the body grew past the client's cap
};

struct Error {
  ErrorKind kind;
  std::string text;  // the library's own description, in English
};

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

}  // namespace kalvex::http
