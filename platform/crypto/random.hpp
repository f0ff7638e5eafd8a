#pragma once

#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace kalvex::crypto {

// Bytes from the operating system's secure random source; an error text when
// the source gives none or the count is more than one request can take.
std::expected<Bytes, std::string> random_bytes(std::size_t count);

}  // namespace kalvex::crypto
