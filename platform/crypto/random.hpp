#pragma once

#include "base/bytes.hpp"

namespace kalvex::crypto {

// Bytes from the operating system's secure random source.
Bytes random_bytes(std::size_t count);

}  // namespace kalvex::crypto
