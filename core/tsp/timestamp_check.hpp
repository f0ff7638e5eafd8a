#pragma once

#include "base/bytes.hpp"
#include "core/tsp/tsa.hpp"

namespace kalvex::tsp {

// Accepts a timestamp token only when its TSTInfo imprint is SHA-256 of
// `digest`, its signature verifies with the certificate it carries, and that
// certificate has the critical id-kp-timeStamping extended key usage. Trust in
// the authority is not judged here. Failures are Malformed "token check: ...".
TsaResult<void> check_token(ByteView token, ByteView digest);

}  // namespace kalvex::tsp
