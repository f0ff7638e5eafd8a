/*
 * Turns a resolved appearance and a raster size into boxes, divider positions and the text runs
 * that fit, without drawing. The legal band is cut from the bottom first, the image band and the
 * text then share what is left, and the runs are fitted to the text box last. That order matters:
 * fit_runs() reads the text box height and the collected runs, so both must be set before it.
 */
#include "core/appearance/layout/appearance_layout.hpp"

#include <algorithm>
#include <cmath>

#include "core/appearance/unicode.hpp"

namespace kalvex::appearance::layout {
namespace {

// Line height of the 40- and 7-pixel size limits (size / 0.9 in single precision).
constexpr float kLineOfMaxSize = 44.444447f;
constexpr float kLineOfMinSize = 7.7777781f;

bool non_blank(const std::optional<std::string>& text) { return text && !is_blank(*text); }

// Takes the band's share of one axis, then half a margin as the gap, and leaves the rest to the
// text. For ImageLeft with pad 10, inner width 200 and share 0.4, the band is 80 wide, the text
// starts at x = 95 and is 115 wide, and the divider runs through the middle of the gap at 92.5.
void split_boxes(AppearanceLayout& l, Layout layout, float share, float inner_h) {
  const float pad = l.pad, gap = 0.5f * pad, inner_w = l.inner_width;
  const float bw = share * inner_w, tw = std::max(inner_w - bw - gap, 1.0f);
  const float bh = share * inner_h, th = std::max(inner_h - bh - gap, 1.0f);
  switch (layout) {
    case Layout::ImageLeft:
      l.band = {pad, pad, bw, inner_h};
      l.text = {pad + bw + gap, pad, tw, inner_h};
      l.vertical_divider_x = pad + bw + 0.5f * gap;
      break;
    case Layout::ImageRight:
      l.band = {pad + tw + gap, pad, bw, inner_h};
      l.text = {pad, pad, tw, inner_h};
      l.vertical_divider_x = pad + tw + 0.5f * gap;
      break;
    case Layout::ImageTop:
      l.band = {pad, pad, inner_w, bh};
      l.text = {pad, pad + bh + gap, inner_w, th};
      l.horizontal_divider_y = pad + bh + 0.5f * gap;
      break;
    case Layout::ImageBottom:
      l.band = {pad, pad + th + gap, inner_w, bh};
      l.text = {pad, pad, inner_w, th};
      l.horizontal_divider_y = pad + th + 0.5f * gap;
      break;
  }
}

std::vector<TextRun> collect_runs(const ResolvedAppearance& r, bool band_shown) {
  std::vector<TextRun> runs;
  if (non_blank(r.title)) runs.push_back({*r.title, true, kBlue});
  if (non_blank(r.heading)) runs.push_back({*r.heading, true, kBlue});
  for (const std::string& line : r.resolved_lines) {
    if (!is_blank(line)) runs.push_back({line, false, kBodyText});
  }
  // Without an image band the caption becomes the last run, so it is the first to be dropped when
  // space runs out.
  if (non_blank(r.legal_note) && !band_shown) runs.push_back({kCaption, true, kLegalRed});
  return runs;
}

// Sets the base size and line height and drops the runs that do not fit.
void fit_runs(AppearanceLayout& l, std::optional<std::uint8_t> font_pt) {
  const float text_h = l.text.height;
  std::size_t kept = l.runs.size();
  if (font_pt) {
    l.fixed_size = true;
    l.base_size = std::clamp(static_cast<float>(*font_pt), 7.0f, 40.0f);
    l.line_height = l.base_size / 0.9f;
    // One run is kept even if the box is lower than a line. At 20 pixels a line is 22.2 high, so a
    // box of 100 keeps 4 runs.
    kept = static_cast<std::size_t>(std::max(1.0f, std::floor(text_h / l.line_height)));
  } else {
    // The lower bound of 1 avoids a division by zero when there are no runs.
    l.line_height = text_h / static_cast<float>(std::max<std::size_t>(l.runs.size(), 1));
    const float fit = 0.9f * l.line_height;
    if (fit > 40) l.line_height = kLineOfMaxSize;
    // Runs are dropped only once the smallest size is reached: 20 runs in a height of 100 would
    // get size 4.5, so the line height is set to 7.78 and 12 runs stay.
    if (fit < 7) {
      l.line_height = kLineOfMinSize;
      kept = static_cast<std::size_t>(std::max(1.0f, std::floor(text_h / kLineOfMinSize)));
    }
    l.base_size = std::max(7.0f, std::min(40.0f, fit));
  }
  if (l.runs.size() > kept) l.runs.resize(kept);
}

}  // namespace

AppearanceLayout compute_layout(const ResolvedAppearance& r, std::uint32_t width,
                                std::uint32_t height) {
  AppearanceLayout l;
  l.width = static_cast<float>(width);
  l.height = static_cast<float>(height);
  l.pad = std::max(0.06f * std::min(l.width, l.height), 3.0f);
  l.inner_width = std::max(l.width - 2 * l.pad, 1.0f);
  float inner_h = std::max(l.height - 2 * l.pad, 1.0f);
  const float share = std::min(0.7f, std::max(0.1f, static_cast<float>(r.ratio) / 100.0f));

  // With pad 6 and an inner height of 100, the legal band is 26 high with its top at 80, and 71
  // remain for image and text after half a margin of space.
  if (non_blank(r.legal_note)) {
    const float legal_h = 0.26f * inner_h;
    l.legal = LegalBox{l.pad + inner_h - legal_h, legal_h};
    inner_h = std::max(inner_h - legal_h - 0.5f * l.pad, 1.0f);
  }

  l.band_shown = r.band_shown();
  if (l.band_shown) {
    split_boxes(l, r.layout, share, inner_h);
  } else {
    l.text = {l.pad, l.pad, l.inner_width, inner_h};
  }
  l.runs = collect_runs(r, l.band_shown);
  fit_runs(l, r.font_pt);
  l.border = r.border;
  l.centred = r.layout == Layout::ImageTop;
  return l;
}

}  // namespace kalvex::appearance::layout
