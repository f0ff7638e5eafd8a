/*
 * Builds audit errors and turns them into text; only the Io wording includes the path.
 */
#include "core/audit/error.hpp"

namespace kalvex::audit {

AuditError AuditError::io(std::string path, std::string detail) {
  return AuditError{AuditErrorKind::Io, std::move(path), std::move(detail)};
}

std::string display(const AuditError& e) {
  switch (e.kind) {
    case AuditErrorKind::Io:
      return "audit log IO failed at " + e.path + ": " + e.detail;
    case AuditErrorKind::Serialize:
      return "audit log serialization failed: " + e.detail;
    case AuditErrorKind::Rotation:
      return "rotation failed: " + e.detail;
  }
  // Reached only if kind holds a value outside the enum, as each enumerator returns above.
  return e.detail;
}

}  // namespace kalvex::audit
