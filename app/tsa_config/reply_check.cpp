/*
 * Parses the reply, then checks its token against the digest; a reply that does not parse counts
 * as not binding.
 */
#include "app/tsa_config/reply_check.hpp"

#include "core/tsp/timestamp_check.hpp"

namespace kalvex::tsa_config {

bool reply_binds(ByteView tsr, ByteView digest) {
  const auto token = tsp::parse_tsr(tsr);
  return token && tsp::check_token(*token, digest).has_value();
}

}  // namespace kalvex::tsa_config
