#pragma once

#include <optional>

#include "base/bytes.hpp"
#include "core/pades/error.hpp"
#include "core/pades/tbs.hpp"
#include "core/tsp/tsa.hpp"
#include "core/tsp/tsa_client.hpp"

namespace kalvex::pades::level {

// Why a signature ended below the level asked for, or reached it by the fallback.
enum class DegradeReason { NoTsaConfigured, TsaUnavailable, ContentsOverflow, PublicTsaUsed };
std::string diagnostic(DegradeReason reason);

enum class ReachedLevel { BB, BT };

// The authorities offered for the signature timestamp, borrowed for the call.
struct TsaSelection {
  tsp::TsaClient& primary;
  tsp::TsaClient* fallback = nullptr;
  bool fallback_blocked = false;
};

struct FinalizedSignature {
  Bytes signed_pdf;  // as the Tbs held it: without its prefix when it left one out
  ReachedLevel level = ReachedLevel::BB;
  std::optional<DegradeReason> degrade_reason;
};

// Assembles the container around the token's signature, adds a signature
// timestamp when wanted and possible, and writes it into the revision. A
// missing or failing authority lowers the level, never fails the call.
Result<FinalizedSignature> finalize_with_level(Tbs tbs, ByteView signature, bool want_timestamp,
                                               const std::optional<TsaSelection>& tsa);

// The container with a timestamp over `digest` from `client`. The reply is
// taken only when it grants a token whose imprint is SHA-256 of `digest`,
// whose signature verifies with the certificate it carries, and whose
// certificate is a timestamping one.
tsp::TsaResult<Bytes> build_bt_cms(tsp::TsaClient& client, ByteView container, ByteView digest);

}  // namespace kalvex::pades::level
