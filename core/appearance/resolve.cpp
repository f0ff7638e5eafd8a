/*
 * Combines an appearance policy with the signer's certificate data into the texts, picture and
 * options to be drawn. resolve works from the policy's own lines and templates. resolve_or_default
 * calls it first, replaces a result that is not visible with a default appearance, and then
 * applies the emblem setting to whichever of the two it holds.
 */
#include "core/appearance/resolve.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "core/appearance/signer_text.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::appearance {

std::chrono::year_month_day SigningTime::local_date() const {
  // The offset is added before flooring to days, which gives the local date: 22:30 UTC at +03:00
  // is already the next day.
  return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(instant + offset)};
}

namespace {

std::string date_text(std::chrono::year_month_day date) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

// "Tarih: 07.03.2025 14:05:09 +03:00", always at +03:00.
std::string default_date_line(time::Instant instant) {
  const time::Civil c = time::to_civil(instant, time::kTurkeyOffset);
  return fmt::format("Tarih: {:02}.{:02}.{:04} {:02}:{:02}:{:02} +03:00", c.day, c.month, c.year,
                     c.hour, c.minute, c.second);
}

std::string cert_value(std::string_view key, const CertView& signer, std::string_view date) {
  const std::string k = text::ascii_lower(key);
  const auto is_one_of = [&k](std::array<std::string_view, 3> keys) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
  };
  if (is_one_of({"name", "ad_soyad", "signer_name"})) return signer.name;
  if (is_one_of({"eshs", "issuer", "eshs_issuer"})) return signer.eshs_issuer;
  if (is_one_of({"date", "tarih", "sign_date"})) return std::string(date);
  // An unknown key gives an empty text, which resolve then drops as a blank line.
  return {};
}

// Keeps the picture's share within 10 to 70: 5 becomes 10 and 90 becomes 70.
std::uint8_t clamp_ratio(std::uint8_t ratio) { return std::clamp<std::uint8_t>(ratio, 10, 70); }

ResolvedAppearance default_appearance(const AppearancePolicy& policy, const CertView& signer,
                                      const SigningTime& time, std::optional<Bytes> image) {
  ResolvedAppearance r;
  r.heading = signer.name;
  r.resolved_lines = {signer.eshs_issuer, default_date_line(time.instant)};
  r.image_bytes = std::move(image);
  r.layout = policy.layout;
  r.ratio = clamp_ratio(policy.image_ratio);
  r.border = policy.border;
  r.logo_initials = initials(signer.name);
  r.font_pt = policy.font_pt;
  // Set whatever policy.show_legal_note says; only resolve looks at that switch.
  r.legal_note = std::string(kLegalNote);
  return r;
}

}  // namespace

ResolvedAppearance resolve(const AppearancePolicy& policy, const CertView& signer,
                           std::chrono::year_month_day date) {
  const std::string date_str = date_text(date);
  ResolvedAppearance r;
  for (const TextLine& line : policy.text_lines) {
    // Lines with an email key are left out even when enabled, whatever their source.
    if (!line.enabled || is_email_key(line.key)) continue;
    const std::string value = line.source == TextSource::Custom
                                  ? line.custom_value.value_or("")
                                  : cert_value(line.key, signer, date_str);
    std::string filled = fill_template(value, signer, date_str);
    // Tested after filling, because a template that is not blank itself can come out blank.
    if (!is_blank(filled)) r.resolved_lines.push_back(std::move(filled));
  }
  if (policy.title) r.title = fill_template(*policy.title, signer, date_str);
  if (policy.heading) r.heading = fill_template(*policy.heading, signer, date_str);
  r.image_ref = policy.image_ref;
  r.layout = policy.layout;
  r.ratio = clamp_ratio(policy.image_ratio);
  r.border = policy.border;
  r.logo_initials = initials(signer.name);
  r.font_pt = policy.font_pt;
  if (policy.show_legal_note) r.legal_note = std::string(kLegalNote);
  return r;
}

ResolvedAppearance resolve_or_default(const AppearancePolicy& policy, const CertView& signer,
                                      const SigningTime& time, std::optional<Bytes> image) {
  ResolvedAppearance r = resolve(policy, signer, time.local_date());
  if (r.is_visible()) {
    // The caller's image only fills a gap: a picture named by the policy takes precedence.
    if (!r.image_bytes && !r.image_ref) r.image_bytes = std::move(image);
  } else {
    r = default_appearance(policy, signer, time, std::move(image));
  }
  // Done last so that it also covers the default appearance, which sets initials and may carry the
  // image.
  if (!policy.show_emblem) {
    r.image_bytes.reset();
    r.image_ref.reset();
    r.logo_initials.reset();
  } else if (r.image_bytes || r.image_ref) {
    // With a picture present, the signed mark line is dropped, compared without surrounding white
    // space. With initials alone it stays.
    std::erase_if(r.resolved_lines, [](const std::string& line) {
      return trim_white_space(line) == kSignedMarkLine;
    });
  }
  return r;
}

bool sanitize_cert_agnostic(std::vector<TextLine>& lines) {
  bool removed = false;
  for (TextLine& line : lines) {
    // Such lines take their text from the certificate, so a stored custom value is cleared. Custom
    // lines keep theirs, and the result tells whether anything was cleared.
    if (line.source == TextSource::FromCert && line.custom_value) {
      line.custom_value.reset();
      removed = true;
    }
  }
  return removed;
}

}  // namespace kalvex::appearance
