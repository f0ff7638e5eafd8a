#pragma once

#include <string_view>

namespace kalvex::telemetry {

// The user's stored answer to the error-reporting question.
enum class ConsentStatus { NeverAsked, Declined, Accepted };

// "never_asked", "declined", "accepted".
std::string_view consent_text(ConsentStatus status);

// From telemetry_consent in config.json. No data directory and a file that
// cannot be read or parsed count as never asked; it never fails.
ConsentStatus load_consent();

}  // namespace kalvex::telemetry
