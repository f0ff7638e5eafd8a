#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "core/presign/verdict.hpp"

// The certificate check before the token is asked for a signature: does the
// signer's certificate chain to a Turkish or EU qualified provider (or a
// root the user added), is it valid now, and do freshly fetched OCSP or CRL
// answers call it good. It only reports; the callers decide.
namespace kalvex::presign_gate {

struct GateResult {
  bool disabled = false;  // KALVEX_DISABLE_PRESIGN_GATE is set; nothing was checked
  // Only for RevocationUnavailable: whether the probe reached the internet.
  std::optional<bool> internet_reachable;
  presign::PresignVerdict verdict = presign::PresignVerdict::RevocationUnavailable;
};

// Runs the gate for `leaf` (DER) with `others` (the other DERs available for
// the path) at `at` (Unix seconds). Path building, fetching and judging run
// on one blocking-pool task, the reachability probe (only for
// RevocationUnavailable) on a second; a task that throws or never answers
// counts as not completed. Never fails. Blocks the calling task.
GateResult collect_and_evaluate(ByteView leaf, const std::vector<Bytes>& others, std::int64_t at);

}  // namespace kalvex::presign_gate
