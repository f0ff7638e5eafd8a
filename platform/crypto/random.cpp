#include "platform/crypto/random.hpp"

#include <openssl/rand.h>

#include <new>

namespace kalvex::crypto {

std::optional<Bytes> secure_random(std::size_t count) {
  Bytes out(count);
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) return std::nullopt;
  return out;
}

Bytes random_bytes(std::size_t count) {
  auto out = secure_random(count);
  if (!out) throw std::bad_alloc();
  return std::move(*out);
}

}  // namespace kalvex::crypto
