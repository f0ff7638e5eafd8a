/*
 * Builds errors from system codes, with the system's message, or from a caller's text under a
 * fixed code.
 */
#include "base/io_error.hpp"

namespace kalvex {

IoError IoError::from_errno(int error_number) {
  // The generic category lets callers compare the code with std::errc values.
  return from_code(std::error_code(error_number, std::generic_category()));
}

IoError IoError::from_code(std::error_code code) { return IoError{code, code.message()}; }

IoError IoError::invalid_data(std::string text) {
  return IoError{std::make_error_code(std::errc::illegal_byte_sequence), std::move(text)};
}

IoError IoError::invalid_input(std::string text) {
  return IoError{std::make_error_code(std::errc::invalid_argument), std::move(text)};
}

}  // namespace kalvex
