#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace kalvex::brotli {

enum class ErrorKind { Corrupt, TooLarge };

struct Error {
  ErrorKind kind;
  std::string detail;  // the decoder's reason, in English
};

std::string display(const Error& error);

// Decodes one complete Brotli stream (RFC 7932). Output beyond `cap` bytes
// is refused rather than grown without bound.
std::expected<Bytes, Error> decompress(ByteView stream, std::size_t cap);

}  // namespace kalvex::brotli
