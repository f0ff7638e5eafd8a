#pragma once

#include <cstdint>
#include <span>

#include "base/io_error.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::commands::sign {

// Fills `out` with the first out.size() bytes of `fd` (by offset, so the
// descriptor's position is left alone) and feeds them, in order, to `hasher`.
// A helper thread reads ahead in chunks while the calling thread hashes what
// has arrived, so a large file costs about the longer of reading and hashing
// instead of their sum. A file that ends early fails with EIO.
IoResult<void> read_hashing(int fd, std::span<std::uint8_t> out, crypto::Hasher& hasher);

// The same without a hasher, on the calling thread.
IoResult<void> read_exactly(int fd, std::span<std::uint8_t> out);

}  // namespace kalvex::commands::sign
