#pragma once

#include "core/audit/entry.hpp"

namespace kalvex::audit {

// Appends one entry to the audit log of the data directory, creating the
// directory when needed. Recording never disturbs the work it records: with
// no data directory, or when the log cannot be opened or written, nothing
// happens.
void append_to_data_dir(const AuditEntry& entry);

}  // namespace kalvex::audit
