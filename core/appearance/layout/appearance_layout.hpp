#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/appearance/layout/text_run.hpp"
#include "core/appearance/resolved_appearance.hpp"

namespace kalvex::appearance::layout {

inline constexpr ::kalvex::raster::Rgb kBackground{255, 255, 255};
inline constexpr ::kalvex::raster::Rgb kBlue{0x1a, 0x73, 0xe8};      // border, emblem, title
inline constexpr ::kalvex::raster::Rgb kBodyText{0x20, 0x21, 0x24};  // resolved lines
inline constexpr ::kalvex::raster::Rgb kLegalRed{0xc0, 0x00, 0x00};  // caption, legal note
inline constexpr ::kalvex::raster::Rgb kDivider{0xd0, 0xd7, 0xde};
inline constexpr ::kalvex::raster::Rgb kInitials{255, 255, 255};

// The caption that marks a signature carrying the legal note.
inline constexpr const char* kCaption = "E-imzalıdır";

struct Box {
  float x = 0, y = 0, width = 0, height = 0;
};

// The legal band spans x from the margin over the inner width.
struct LegalBox {
  float top = 0, height = 0;
};

// The geometry of one signature image, computed from the raster's size
// before anything is drawn. All values in raster pixels (origin top-left).
struct AppearanceLayout {
  std::vector<TextRun> runs;  // already cut to the number that fits
  Box text;
  Box band;  // meaningful when band_shown
  std::optional<float> vertical_divider_x;
  std::optional<float> horizontal_divider_y;
  std::optional<LegalBox> legal;
  float pad = 0;          // the margin
  float inner_width = 0;  // width inside the margin
  float width = 0, height = 0;
  bool fixed_size = false;  // font_pt given
  float base_size = 0;
  float line_height = 0;
  bool border = false;
  bool band_shown = false;
  bool centred = false;  // image-top centres its runs
};

AppearanceLayout compute_layout(const ResolvedAppearance& resolved, std::uint32_t width,
                                std::uint32_t height);

}  // namespace kalvex::appearance::layout
