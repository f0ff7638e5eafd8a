/*
 * Answers two drawing questions about a resolved appearance and writes it out as compact JSON.
 * Both questions share one test for blank optional text, while image bytes count by being present,
 * whatever their length. The JSON is emitted member by member in a fixed order, so moving a
 * statement changes the output text.
 */
#include "core/appearance/resolved_appearance.hpp"

#include <algorithm>

#include "base/json_emitter.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::appearance {
namespace {

bool non_blank(const std::optional<std::string>& text) { return text && !is_blank(*text); }

// For members that stay in the JSON when absent; the optional members at the end skip their key
// instead.
void emit_nullable_text(json::Emitter& out, std::string_view key,
                        const std::optional<std::string>& value) {
  out.key(key);
  if (value) {
    out.string(*value);
  } else {
    out.raw("null");
  }
}

}  // namespace

// image_ref is not consulted: a result that names an image but holds neither bytes nor non-blank
// text is not visible.
bool ResolvedAppearance::is_visible() const {
  return non_blank(title) || non_blank(heading) ||
         std::any_of(resolved_lines.begin(), resolved_lines.end(),
                     [](const std::string& line) { return !is_blank(line); }) ||
         image_bytes.has_value();
}

bool ResolvedAppearance::band_shown() const {
  return image_bytes.has_value() || non_blank(logo_initials);
}

std::string resolved_to_compact(const ResolvedAppearance& r) {
  json::Emitter out(json::Emitter::Style::Compact);
  out.begin_object();
  emit_nullable_text(out, "title", r.title);
  emit_nullable_text(out, "heading", r.heading);
  out.key("resolved_lines");
  out.begin_array();
  for (const std::string& line : r.resolved_lines) out.string(line);
  out.end_array();
  out.key("image_bytes");
  if (r.image_bytes) {
    out.begin_array();
    // to_string promotes the byte to int, so 0x89 is written as 137 and not as a character.
    for (std::uint8_t byte : *r.image_bytes) out.raw(std::to_string(byte));
    out.end_array();
  } else {
    out.raw("null");
  }
  emit_nullable_text(out, "image_ref", r.image_ref);
  out.key("layout");
  out.string(layout_name(r.layout));
  out.key("ratio");
  out.raw(std::to_string(r.ratio));
  out.key("border");
  out.raw(r.border ? "true" : "false");
  if (r.logo_initials) {
    out.key("logo_initials");
    out.string(*r.logo_initials);
  }
  if (r.font_pt) {
    out.key("font_pt");
    out.raw(std::to_string(*r.font_pt));
  }
  if (r.legal_note) {
    out.key("legal_note");
    out.string(*r.legal_note);
  }
  out.end_object();
  return out.take();
}

}  // namespace kalvex::appearance
