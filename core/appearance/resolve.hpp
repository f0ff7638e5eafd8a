#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "core/appearance/cert_view.hpp"
#include "core/appearance/policy.hpp"
#include "core/appearance/resolved_appearance.hpp"
#include "base/bytes.hpp"
#include "base/time.hpp"

namespace kalvex::appearance {

// The legal note added under a signature.
inline constexpr std::string_view kLegalNote =
    "Bu belge, 5070 sayılı Elektronik İmza Kanunu'na göre güvenli elektronik imza ile "
    "imzalanmıştır.";
// A line that an image or logo makes redundant.
inline constexpr std::string_view kSignedMarkLine = "E-İMZALIDIR";

// An instant together with the UTC offset at which the caller took it.
struct SigningTime {
  time::Instant instant;
  std::chrono::minutes offset{0};

  std::chrono::year_month_day local_date() const;
};

// The policy's lines looked up or filled in for one signer and date; e-mail,
// disabled and blank lines dropped; no image bytes.
ResolvedAppearance resolve(const AppearancePolicy& policy, const CertView& signer,
                           std::chrono::year_month_day date);

// As resolve, then: a result that shows nothing becomes the default
// appearance (the signer as heading, the issuer and a +03:00 date line, the
// legal note); `image` goes into a visible result that names no image; a
// policy that hides the emblem drops images and initials.
ResolvedAppearance resolve_or_default(const AppearancePolicy& policy, const CertView& signer,
                                      const SigningTime& time, std::optional<Bytes> image);

// Removes custom_value from every from-cert line, so that a stored policy
// never carries a value copied from a certificate. True when one was removed.
bool sanitize_cert_agnostic(std::vector<TextLine>& lines);

}  // namespace kalvex::appearance
