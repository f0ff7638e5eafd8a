/*
 * Records one audit entry through a log handle opened just for it, dropping every reported error
 * on the way.
 */
#include "core/audit/data_dir_log.hpp"

#include "core/app_dirs/paths.hpp"
#include "core/audit/audit_log.hpp"
#include "base/file.hpp"

namespace kalvex::audit {

void append_to_data_dir(const AuditEntry& entry) {
  const auto dir = app_dirs::app_data_dir();
  if (!dir) return;
  (void)file::create_dirs(*dir, app_dirs::kDataDirMode);
  // Opening also applies the size and age rules, so this call may rotate.
  auto log = AuditLog::open(*dir);
  if (!log) return;
  (void)log->write(entry);
}

}  // namespace kalvex::audit
