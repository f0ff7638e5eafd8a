#include "platform/crypto/random.hpp"

#include <openssl/rand.h>

#include <new>

namespace kalvex::crypto {

Bytes random_bytes(std::size_t count) {
  Bytes out(count);
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) throw std::bad_alloc();
  return out;
}

}  // namespace kalvex::crypto
