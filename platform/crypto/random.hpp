#pragma once

#include <optional>

#include "base/bytes.hpp"

namespace kalvex::crypto {

// Bytes from the operating system's secure random source; none when the
// source fails, for callers that report the failure in their own words.
std::optional<Bytes> secure_random(std::size_t count);

// As secure_random, but a source that gives none ends the process (see
// library_failed): no caller may go on with predictable bytes.
Bytes random_bytes(std::size_t count);

}  // namespace kalvex::crypto
