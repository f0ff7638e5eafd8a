#pragma once

#include "base/bytes.hpp"

namespace kalvex::crypto {

// Bytes from the operating system's secure random source. A source that
// gives none ends the process (see library_failed): no caller may go on
// with predictable bytes.
Bytes random_bytes(std::size_t count);

}  // namespace kalvex::crypto
