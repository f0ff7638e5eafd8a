/*
 * Maps the optional yes/no in the configuration to three states and gives each a fixed text.
 */
#include "app/telemetry/consent.hpp"

#include "core/app_dirs/config.hpp"
#include "core/app_dirs/paths.hpp"

namespace kalvex::telemetry {

std::string_view consent_text(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::NeverAsked:
      return "never_asked";
    case ConsentStatus::Declined:
      return "declined";
    case ConsentStatus::Accepted:
      return "accepted";
  }
  // Reached only by a value outside the three enumerators.
  return "never_asked";
}

ConsentStatus load_consent() {
  const auto path = app_dirs::config_path();
  if (!path) return ConsentStatus::NeverAsked;
  const auto config = app_dirs::read_config(*path);
  // An absent answer is kept apart from a stored false, which means Declined.
  if (!config || !config->telemetry_consent) return ConsentStatus::NeverAsked;
  return *config->telemetry_consent ? ConsentStatus::Accepted : ConsentStatus::Declined;
}

}  // namespace kalvex::telemetry
