/*
 * Turns the revocation status and the chain result into the one verdict shown before signing, and
 * names verdicts for the log.
 */
#include "core/presign/verdict.hpp"

namespace kalvex::presign {

std::string_view verdict_name(PresignVerdict verdict) {
  switch (verdict) {
    case PresignVerdict::Valid:
      return "Valid";
    case PresignVerdict::Expired:
      return "Expired";
    case PresignVerdict::NotYetValid:
      return "NotYetValid";
    case PresignVerdict::Revoked:
      return "Revoked";
    case PresignVerdict::Untrusted:
      return "Untrusted";
    case PresignVerdict::RevocationUnavailable:
      return "RevocationUnavailable";
    case PresignVerdict::Malformed:
      return "Malformed";
  }
  // Reached only by a value outside the enumerators.
  return "Unknown";
}

PresignVerdict judge(verify::revocation::RevocationStatus status,
                     const verify::chain::ChainResult& chain) {
  using verify::revocation::RevocationStatus;
  // Comes first, so a certificate both revoked and expired is Revoked.
  if (status == RevocationStatus::RevokedBeforePoe || status == RevocationStatus::RevokedAfterPoe) {
    return PresignVerdict::Revoked;
  }
  // The leaf's dates go before trust: an expired leaf without an anchor is Expired.
  if (chain.leaf_validity == 2) return PresignVerdict::Expired;
  if (chain.leaf_validity == 1) return PresignVerdict::NotYetValid;
  if (chain.untrusted) return PresignVerdict::Untrusted;
  if (status == RevocationStatus::Good) return PresignVerdict::Valid;
  // Malformed is not given here, since judge sees no certificate bytes.
  return PresignVerdict::RevocationUnavailable;
}

}  // namespace kalvex::presign
