#pragma once

#include <cstdint>
#include <filesystem>

#include "base/time.hpp"

// How often the user lately chose to sign without a completed certificate
// check: the audit entries the sign commands write for such a choice.
namespace kalvex::override_stats {

// Entries of the data directory's audit.log (not its rotated archives) whose
// "error" begins "CERT_GATE_OVERRIDE_" and whose "ts" (RFC 3339, any offset)
// lies at most 7 days before now. Any problem gives 0.
std::uint32_t recent_override_count();

// The same count for one file at a given time.
std::uint32_t count_overrides_in(const std::filesystem::path& audit_log, time::Instant now);

}  // namespace kalvex::override_stats
