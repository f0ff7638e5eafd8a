#pragma once

#include <string_view>

#include "core/appearance/layout/text_run.hpp"
#include "core/appearance/raster/faces.hpp"
#include "platform/raster/pixmap.hpp"

namespace kalvex::appearance::raster {

using Pixmap = ::kalvex::raster::Pixmap;
using Rgb = ::kalvex::raster::Rgb;

// A text size s is the height in pixels from the face's ascender to its
// descender: one font unit is s / (ascender - descender) pixels. Text is not
// shaped: one glyph per scalar value, no kerning.

// Sum of the advances of the run's text at `size`, in its face.
float measure_width(const Faces& faces, const layout::TextRun& run, float size);
// The same for a plain text in the regular face.
float measure_width_regular(const Faces& faces, std::string_view text, float size);

// Draws the run in its face and colour: pen start x, right limit, baseline.
void draw_run(Pixmap& target, const Faces& faces, const layout::TextRun& run, float x,
              float right_limit, float baseline, float size);

// Draws text glyph by glyph from pen start x on the baseline; stops before
// the first glyph whose advance would end beyond `right_limit` (may be +inf).
// Each glyph's coverage is blended into the RGB bytes and its box made opaque.
void draw_glyphs(Pixmap& target, const Face& face, std::string_view text, Rgb colour, float x,
                 float right_limit, float baseline, float size);

}  // namespace kalvex::appearance::raster
