#include "platform/crypto/random.hpp"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>

namespace kalvex::crypto {

std::expected<Bytes, std::string> random_bytes(std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX)) {
    return std::unexpected("random: " + std::to_string(count) + " bytes are more than one request");
  }
  Bytes out(count);
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
    char reason[256];
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    return std::unexpected(std::string("random: ") + reason);
  }
  return out;
}

}  // namespace kalvex::crypto
