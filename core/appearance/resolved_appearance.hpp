#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/appearance/policy.hpp"
#include "base/bytes.hpp"

namespace kalvex::appearance {

// A policy resolved for one signer and one signing time, ready to draw.
// Fields in the order of its JSON form.
struct ResolvedAppearance {
  std::optional<std::string> title;
  std::optional<std::string> heading;
  std::vector<std::string> resolved_lines;
  std::optional<Bytes> image_bytes;  // PNG for the image band
  std::optional<std::string> image_ref;
  Layout layout = Layout::ImageLeft;
  std::uint8_t ratio = 40;  // percent of the box for the band, 10..70
  bool border = true;
  std::optional<std::string> logo_initials;
  std::optional<std::uint8_t> font_pt;
  std::optional<std::string> legal_note;

  // Something to draw: a non-blank title, heading or line, or an image.
  // Initials and the legal note alone do not count.
  bool is_visible() const;
  // The image band is reserved: image bytes, or initials that are not blank.
  bool band_shown() const;

  bool operator==(const ResolvedAppearance&) const = default;
};

// Compact JSON: title, heading, image_bytes and image_ref as null when absent,
// image bytes as an array of integers; logo_initials, font_pt and legal_note
// left out when absent.
std::string resolved_to_compact(const ResolvedAppearance& resolved);

}  // namespace kalvex::appearance
