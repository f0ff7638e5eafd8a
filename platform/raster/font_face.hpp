#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "platform/raster/error.hpp"

namespace kalvex::raster {

// One contour segment of a glyph outline in font units (y upwards). Quadratic
// segments use (cx, cy) as their control point.
struct OutlineSegment {
  enum class Verb { Move, Line, Quad, Cubic };
  Verb verb;
  float cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  float x = 0, y = 0;  // end point
};

struct GlyphOutline {
  std::vector<OutlineSegment> segments;     // every contour starts with a Move and is closed
  std::int32_t x_min, y_min, x_max, y_max;  // bounding box in font units
};

// A TrueType face parsed from bytes that the caller keeps alive as long as
// the face (the program's embedded font data).
class FontFace {
 public:
  static Result<FontFace> parse(ByteView bytes);

  std::uint16_t units_per_em() const;
  // Line metrics of the horizontal header, in font units (descender negative).
  std::int16_t ascender() const;
  std::int16_t descender() const;

  // The glyph of a character in the Unicode character map, 0 when uncovered.
  std::uint32_t glyph_index(char32_t c) const;
  // Horizontal advance in font units.
  std::int32_t advance(std::uint32_t glyph) const;
  // None for a glyph without contours (a space) or one that does not load.
  std::optional<GlyphOutline> outline(std::uint32_t glyph) const;

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace kalvex::raster
