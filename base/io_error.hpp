#pragma once

#include <expected>
#include <string>
#include <system_error>

namespace kalvex {

// A file-system or I/O failure: the error code callers branch on and the text
// shown in logs (the system's message, or the reader's for invalid data).
struct IoError {
  std::error_code code;
  std::string text;

  static IoError from_errno(int error_number);
  static IoError from_code(std::error_code code);
  static IoError invalid_data(std::string text);
  static IoError invalid_input(std::string text);
};

inline const std::string& display(const IoError& e) { return e.text; }

template <class T>
using IoResult = std::expected<T, IoError>;

}  // namespace kalvex
