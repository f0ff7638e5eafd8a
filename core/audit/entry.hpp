#pragma once

#include <optional>
#include <string>

#include "core/audit/action.hpp"
#include "core/audit/error.hpp"

namespace kalvex::audit {

// One line of audit.log. Optional fields that are absent are left out of the
// line; the writers' own code decides which ones they fill.
struct AuditEntry {
  std::string ts;  // from now_utc_rfc3339
  AuditAction action = AuditAction::HelperStarted;
  std::optional<std::string> demand_id;
  std::optional<std::string> cert_thumbprint;  // lower-case hex SHA-256
  bool success = false;
  std::optional<std::string> error;        // a stable upper-case code or a short text
  std::optional<std::string> file;         // last path component only
  std::optional<std::string> pades_level;  // "B-B", "B-T", "B-LT", "B-LTA"
  std::optional<std::string> role_name;
};

// Compact JSON with the keys in the format's order (ts, action, demand_id,
// cert_thumbprint, success, error, file, pades_level, role_name) and a line
// feed. Text that is not valid UTF-8 is a Serialize error.
AuditResult<std::string> entry_line(const AuditEntry& entry);

}  // namespace kalvex::audit
