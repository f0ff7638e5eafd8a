#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvex::appearance {

// Where the image band lies beside the text.
enum class Layout { ImageLeft, ImageRight, ImageTop, ImageBottom };

// Where a text line's text comes from.
enum class TextSource { FromCert, Custom };

// "image-left", "image-right", "image-top", "image-bottom".
std::string_view layout_name(Layout layout);
// "from-cert", "custom".
std::string_view source_name(TextSource source);

struct TextLine {
  std::string key;
  TextSource source = TextSource::Custom;
  std::optional<std::string> custom_value;
  bool enabled = true;

  bool operator==(const TextLine&) const = default;
};

// How one signer's visible signature looks. Holds no certificate values:
// lines name keys that resolution fills in. Fields in the order of the JSON form.
struct AppearancePolicy {
  std::optional<std::string> title;
  std::optional<std::string> heading;
  std::vector<TextLine> text_lines;
  Layout layout = Layout::ImageLeft;
  std::optional<std::string> image_ref;
  std::uint8_t image_ratio = 40;  // percent; stored unchanged, clamped when resolved
  bool border = true;
  bool show_emblem = true;
  std::optional<std::uint8_t> font_pt;
  bool show_legal_note = true;

  bool operator==(const AppearancePolicy&) const = default;
};

}  // namespace kalvex::appearance
