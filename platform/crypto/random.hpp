#pragma once

#include <optional>

#include "base/bytes.hpp"

namespace kalvex::crypto {

// Bytes from the operating system's secure random source; none when the
// source fails.
std::optional<Bytes> secure_random(std::size_t count);

// As secure_random, for callers that cannot go on without: a failing source
// throws std::bad_alloc.
Bytes random_bytes(std::size_t count);

}  // namespace kalvex::crypto
