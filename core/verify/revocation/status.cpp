/*
 * Turns a revocation status into fixed text; the views point at string literals and never dangle.
 */
#include "core/verify/revocation/status.hpp"

namespace kalvex::verify::revocation {

std::string_view status_name(RevocationStatus status) {
  switch (status) {
    case RevocationStatus::NotChecked:
      return "NotChecked";
    case RevocationStatus::Good:
      return "Good";
    case RevocationStatus::RevokedBeforePoe:
      return "RevokedBeforePoe";
    case RevocationStatus::RevokedAfterPoe:
      return "RevokedAfterPoe";
    case RevocationStatus::Unknown:
      return "Unknown";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown";
}

}  // namespace kalvex::verify::revocation
