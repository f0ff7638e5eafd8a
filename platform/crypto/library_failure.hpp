#pragma once

namespace kalvex::crypto {

// Digests and the random source are built into the crypto library; one that
// cannot run means a broken installation, not a condition a caller could
// handle. Names the failing step on standard error and aborts.
[[noreturn]] void library_failed(const char* step);

}  // namespace kalvex::crypto
