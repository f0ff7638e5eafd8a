#pragma once

#include <expected>
#include <string>

namespace kalvex::keychain {

enum class ErrorKind {
  Unavailable,  // no session bus, no secrets service on it, or the store refused
  TimedOut,     // no answer within the call's limit (an unanswered unlock prompt)
  NotText,      // a stored secret that is not UTF-8
};

struct Error {
  ErrorKind kind;
  std::string text;  // the library's own description, in English; never the secret
};

inline const std::string& display(const Error& e) { return e.text; }

template <class T>
using Result = std::expected<T, Error>;

}  // namespace kalvex::keychain
