#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kalvex::verify::revocation {

// What the revocation material says of a leaf at a proof-of-existence time.
enum class RevocationStatus : std::uint8_t {
  NotChecked,  // no usable material of that kind, or no leaf
  Good,
  RevokedBeforePoe,
  RevokedAfterPoe,
  Unknown,
};

// The enumerator's own name ("NotChecked"), as log lines print it.
std::string_view status_name(RevocationStatus status);

// Clock slack allowed between a responder or CRL issuer and the POE.
inline constexpr std::int64_t kPoeSlackSeconds = 30;

// thisUpdate and nextUpdate of a CRL or an OCSP SingleResponse, Unix seconds.
struct UpdateWindow {
  std::int64_t this_update = 0;
  std::optional<std::int64_t> next_update;

  // The POE is not past nextUpdate (or there is none).
  bool not_superseded(std::int64_t poe) const { return !next_update || poe <= *next_update; }
  // The answer was issued by the POE (with the slack) and still stood then.
  bool covers(std::int64_t poe) const {
    return this_update <= poe + kPoeSlackSeconds && not_superseded(poe);
  }
};

// A revocation at `revoked` judged at the POE.
inline RevocationStatus revoked_status(std::int64_t revoked, std::int64_t poe) {
  return revoked > poe ? RevocationStatus::RevokedAfterPoe : RevocationStatus::RevokedBeforePoe;
}

}  // namespace kalvex::verify::revocation
