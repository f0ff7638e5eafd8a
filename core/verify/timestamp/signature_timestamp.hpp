#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::verify::timestamp {

enum class TimestampStatus {
  Trusted,
  IntegrityValidUntrustedAuthority,
  NotBinding,
  Broken,
  Unverifiable,
};

// Trusted and IntegrityValidUntrustedAuthority prove that the signature
// existed at the timestamp's time.
bool proves_existence(TimestampStatus status);

// The facts of one signature timestamp.
struct TimestampInfo {
  std::string gen_time;    // as stored; empty when the TSTInfo does not read
  std::string policy_oid;  // dotted; empty likewise
  bool imprint_binds_signature = false;
  bool imprint_algorithm_supported = false;
  TimestampStatus status = TimestampStatus::Unverifiable;
  std::optional<std::int64_t> poe_unix;  // genTime as Unix seconds

  bool operator==(const TimestampInfo&) const = default;
};

// The signature timestamp of SignerInfo `index` of the CMS, judged against
// the timestamp roots `tsa_roots` at its own time (the current time when its
// genTime does not read); none when the SignerInfo carries no token.
std::optional<TimestampInfo> detect_signature_timestamp_at_with(
    ByteView cms_der, std::size_t index, const std::vector<Bytes>& tsa_roots);

}  // namespace kalvex::verify::timestamp
