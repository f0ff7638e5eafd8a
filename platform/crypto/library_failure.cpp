/*
 * Ends the process through abort, so no destructors or exit handlers run.
 */
#include "platform/crypto/library_failure.hpp"

#include <cstdio>
#include <cstdlib>

namespace kalvex::crypto {

void library_failed(const char* step) {
  std::fprintf(stderr, "crypto: the library failed in %s\n", step);
  std::abort();
}

}  // namespace kalvex::crypto
