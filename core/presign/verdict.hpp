#pragma once

#include <cstdint>
#include <string_view>

#include "core/verify/chain/evaluate.hpp"
#include "core/verify/revocation/status.hpp"

namespace kalvex::presign {

// How the signer's certificate looks before anything is signed with it.
enum class PresignVerdict : std::uint8_t {
  Valid,                  // anchored, valid now, revocation status good
  Expired,                // notAfter before the time checked
  NotYetValid,            // notBefore after it
  Revoked,                // listed as revoked, whenever that was
  Untrusted,              // no anchor reached
  RevocationUnavailable,  // no usable revocation answer, or the check could not run
  Malformed,              // the leaf is not an X.509 certificate
};

// The name, as log lines print it ("RevocationUnavailable").
std::string_view verdict_name(PresignVerdict verdict);

// The first rule that holds: revoked (either way), expired, not yet valid,
// untrusted, good; anything else is RevocationUnavailable.
PresignVerdict judge(verify::revocation::RevocationStatus status,
                     const verify::chain::ChainResult& chain);

}  // namespace kalvex::presign
