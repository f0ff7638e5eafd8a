#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands/timestamp/timestamp_source.hpp"
#include "base/json.hpp"
#include "base/secret_buffer.hpp"
#include "core/appearance/policy.hpp"
#include "core/pades/placement.hpp"

namespace kalvex::commands::sign {

// The level the page asks for; later levels compare greater.
enum class TargetLevel { Bb, Bt, Blt, Blta };

// "B-B", "B-T", "B-LT", "B-LTA".
std::string_view level_text(TargetLevel level);

// An absent level is B-B; any text but the four names, compared byte for
// byte, is refused with the user's text (and a WARN line naming it).
std::expected<TargetLevel, std::string> requested_level(const std::optional<std::string>& text);

// What the page sends as `request` of sign_pdf.
struct SignPdfRequest {
  std::string pdf_path;
  pades::PlacementInput field;
  appearance::AppearancePolicy appearance;
  std::string cert_thumbprint;
  std::optional<std::string> expected_sha256;
  std::optional<std::string> level;
  std::optional<std::string> archive_tsa_url;
  std::optional<timestamp::TimestampSource> timestamp_source;  // none: the service's proxy
  bool confirm_final_try = false;
  bool confirm_revocation_unavailable = false;
  SecretBuffer pin;
};

// Reads the request object: unknown keys ignored, null as absent for the
// optional keys; errors in the JSON reader's words ("missing field `field`",
// "invalid type: integer `5`, expected a string"). The PIN's JSON string is
// wiped once it is in the buffer.
std::expected<SignPdfRequest, std::string> read_sign_request(json::Value& value);

}  // namespace kalvex::commands::sign
