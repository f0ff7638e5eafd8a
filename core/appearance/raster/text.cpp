/*
 * Measures text and draws it as filled glyph outlines. draw_glyphs walks the code points, moves
 * the pen by each advance and hands each outline to draw_glyph, which finds the pixels it touches,
 * collects coverage in a buffer of that size and blends the colour into the target. Measuring uses
 * the same advances and scale as drawing, so callers can align text by a width measured
 * beforehand.
 */
#include "core/appearance/raster/text.hpp"

#include <algorithm>
#include <cmath>

#include "core/appearance/raster/coverage.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::appearance::raster {
namespace {

using ::kalvex::raster::GlyphOutline;
using ::kalvex::raster::OutlineSegment;

float units_per_size(const Face& face) {
  return static_cast<float>(face.ascender() - face.descender());
}

float measure(const Face& face, std::string_view text, float size) {
  const float height = units_per_size(face);
  float width = 0;
  for (char32_t c : decode_utf8(text)) {
    width += static_cast<float>(face.advance(face.glyph_index(c))) * size / height;
  }
  return width;
}

struct PixelBox {
  std::int64_t left, top, width, height;
};

PixelBox pixel_box(const GlyphOutline& g, float pen, float baseline, float k) {
  // Splitting off the whole pixels lets floor and ceil work on small numbers, where a float keeps
  // more of the fraction. With pen 10.6 and a glyph from 0.7 to 5.2, left is 10 + floor(1.3) = 11
  // and right is 10 + ceil(5.8) = 16.
  const float pen_int = std::trunc(pen), pen_frac = pen - pen_int;
  const float base_int = std::trunc(baseline), base_frac = baseline - base_int;
  const auto at = [](float whole, float value) {
    return static_cast<std::int64_t>(whole) + static_cast<std::int64_t>(value);
  };
  const std::int64_t left = at(pen_int, std::floor(pen_frac + g.x_min * k));
  const std::int64_t right = at(pen_int, std::ceil(pen_frac + g.x_max * k));
  // Font y grows upwards and pixel y downwards, so y_max gives the top edge and y_min the bottom.
  const std::int64_t top = at(base_int, std::floor(base_frac - g.y_max * k));
  const std::int64_t bottom = at(base_int, std::ceil(base_frac - g.y_min * k));
  return {left, top, right - left, bottom - top};
}

void rasterise(CoverageBuffer& buffer, const GlyphOutline& g, Point origin, float k) {
  const auto map = [&](float u, float v) { return Point{origin.x + u * k, origin.y - v * k}; };
  Point current{0, 0};
  for (const OutlineSegment& s : g.segments) {
    const Point to = map(s.x, s.y);
    switch (s.verb) {
      // A move only sets the new start. No closing line is added here, so the segments themselves
      // must lead each contour back to its beginning, as the coverage sum needs closed outlines.
      case OutlineSegment::Verb::Move:
        break;
      case OutlineSegment::Verb::Line:
        buffer.line(current, to);
        break;
      case OutlineSegment::Verb::Quad:
        buffer.quad(current, map(s.cx1, s.cy1), to);
        break;
      case OutlineSegment::Verb::Cubic:
        buffer.cubic(current, map(s.cx1, s.cy1), map(s.cx2, s.cy2), to);
        break;
    }
    current = to;
  }
}

std::uint8_t blend_channel(float coverage, std::uint8_t colour, std::uint8_t old) {
  // Coverage 0.25 of colour 0 over 255 gives 191.25, stored as 191.
  const float value = std::round(coverage * colour + (1 - coverage) * old);
  return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

void draw_glyph(Pixmap& target, const GlyphOutline& g, Rgb colour, float pen, float baseline,
                float k) {
  const PixelBox box = pixel_box(g, pen, baseline, k);
  if (box.width <= 0 || box.height <= 0) return;
  // Bounds the coverage buffer (128 MiB) against absurd sizes; the signature
  // image never asks for a glyph near that large.
  constexpr std::int64_t kMaxGlyphCells = std::int64_t{1} << 25;
  // Dividing avoids overflow in the product; the check above ensures the height is not zero.
  if (box.width > kMaxGlyphCells / box.height) return;
  CoverageBuffer buffer(static_cast<std::uint32_t>(box.width),
                        static_cast<std::uint32_t>(box.height));
  // Moves the pen and baseline into the buffer's coordinates, where the box's top-left pixel is
  // the origin.
  rasterise(buffer, g, {pen - static_cast<float>(box.left), baseline - static_cast<float>(box.top)},
            k);
  const std::vector<float> coverage = buffer.coverage();
  for (std::int64_t row = 0; row < box.height; ++row) {
    const std::int64_t y = box.top + row;
    // Clipping happens per pixel, so a glyph may straddle the target's edge or lie wholly outside
    // it.
    if (y < 0 || y >= static_cast<std::int64_t>(target.height())) continue;
    for (std::int64_t col = 0; col < box.width; ++col) {
      const std::int64_t x = box.left + col;
      if (x < 0 || x >= static_cast<std::int64_t>(target.width())) continue;
      const float c = coverage[static_cast<std::size_t>(row * box.width + col)];
      std::uint8_t* px = target.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      px[0] = blend_channel(c, colour.r, px[0]);
      px[1] = blend_channel(c, colour.g, px[1]);
      px[2] = blend_channel(c, colour.b, px[2]);
      px[3] = 255;
    }
  }
}

}  // namespace

float measure_width(const Faces& faces, const layout::TextRun& run, float size) {
  return measure(faces.of(run.bold), run.text, size);
}

float measure_width_regular(const Faces& faces, std::string_view text, float size) {
  return measure(faces.regular_face, text, size);
}

void draw_run(Pixmap& target, const Faces& faces, const layout::TextRun& run, float x,
              float right_limit, float baseline, float size) {
  draw_glyphs(target, faces.of(run.bold), run.text, run.colour, x, right_limit, baseline, size);
}

void draw_glyphs(Pixmap& target, const Face& face, std::string_view text, Rgb colour, float x,
                 float right_limit, float baseline, float size) {
  const float height = units_per_size(face);
  const float k = size / height;
  float pen = x;
  for (char32_t c : decode_utf8(text)) {
    const std::uint32_t glyph = face.glyph_index(c);
    const float next = pen + static_cast<float>(face.advance(glyph)) * size / height;
    // Ends the whole text, so no narrower glyph further on slips in after one that was left out.
    if (next > right_limit) return;
    // A glyph without an outline draws nothing but still moves the pen.
    if (const auto outline = face.outline(glyph))
      draw_glyph(target, *outline, colour, pen, baseline, k);
    pen = next;
  }
}

}  // namespace kalvex::appearance::raster
