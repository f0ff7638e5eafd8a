/*
 * Fills a buffer from OpenSSL's random generator, in several calls if it is very large. A failure
 * in any call discards the whole buffer, and a count of zero succeeds with an empty one.
 */
#include "platform/crypto/random.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "platform/crypto/library_failure.hpp"

namespace kalvex::crypto {

std::optional<Bytes> secure_random(std::size_t count) {
  Bytes out(count);
  // One call takes at most INT_MAX bytes.
  for (std::size_t done = 0; done < count;) {
    const std::size_t step = std::min<std::size_t>(count - done, INT_MAX);
    if (RAND_bytes(out.data() + done, static_cast<int>(step)) != 1) return std::nullopt;
    done += step;
  }
  return out;
}

Bytes random_bytes(std::size_t count) {
  auto out = secure_random(count);
  if (!out) library_failed("RAND_bytes");
  return std::move(*out);
}

}  // namespace kalvex::crypto
