/*
 * Checks the font faces, the measuring of text and the drawing of glyphs onto a raster. Widths are
 * compared in whole font units where possible, so they can be exact. Drawing is judged on white
 * rasters, either by comparing whole pictures or by reading single pixels inside and below a
 * glyph.
 */
#include "core/appearance/raster/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kalvex::appearance::raster {
namespace {

constexpr float kUnits = 2384;  // ascender - descender: a size of 2384 measures in font units

Pixmap white(std::uint32_t w, std::uint32_t h) {
  auto p = Pixmap::create(w, h);
  EXPECT_TRUE(p);
  p->fill({255, 255, 255});
  return std::move(*p);
}

bool all_white(const Pixmap& p) {
  for (std::uint8_t b : p.data()) {
    if (b != 255) return false;
  }
  return true;
}

TEST(Faces, CarryTheDejaVuLineMetrics) {
  for (const Face& face : {regular(), bold()}) {
    EXPECT_EQ(face.units_per_em(), 2048);
    EXPECT_EQ(face.ascender(), 1901);
    EXPECT_EQ(face.descender(), -483);
    EXPECT_EQ(face.advance(0), 1229);  // the missing-glyph box
    for (char32_t c : std::u32string_view(U"çğıİöşüÇĞÖŞÜ")) {
      EXPECT_NE(face.glyph_index(c), 0u) << static_cast<unsigned>(c);
    }
    // A character the face lacks maps to glyph 0, which is why it still measures 1229 units in the
    // width cases.
    EXPECT_EQ(face.glyph_index(U'\u4E00'), 0u);
  }
}

TEST(MeasureWidth, SumsAdvancesInFontUnitsScaledBySize) {
  struct Case {
    std::string_view text;
    bool bold;
    float units;
  };
  const Faces faces;
  const Case cases[] = {
      {"E-imzalıdır", true, 12241}, {"E-imzalıdır", false, 10776}, {"", false, 0},
      {"\u4E00", true, 1229},       {"\u4E00", false, 1229},
  };
  for (const Case& c : cases) {
    const layout::TextRun run{std::string(c.text), c.bold, {0, 0, 0}};
    EXPECT_EQ(measure_width(faces, run, kUnits), c.units) << c.text;
    // The scale is size / 2384, the full line height, not size / 2048: at size 10, 12241 units
    // come to about 51.3 pixels.
    EXPECT_FLOAT_EQ(measure_width(faces, run, 10), c.units * 10 / kUnits) << c.text;
    EXPECT_EQ(measure_width(faces, run, 0), 0) << c.text;
  }
  EXPECT_EQ(measure_width_regular(faces, "E-imzalıdır", kUnits), 10776);
  EXPECT_EQ(measure_width_regular(faces, "   ", kUnits),
            3 * measure_width_regular(faces, " ", kUnits));
}

TEST(DrawGlyphs, DrawsNothingForEmptyTextSpacesOrSizeZero) {
  Pixmap p = white(60, 30);
  const Face face = regular();
  draw_glyphs(p, face, "", {0, 0, 0}, 2, 60, 20, 20);
  draw_glyphs(p, face, "    ", {0, 0, 0}, 2, 60, 20, 20);
  draw_glyphs(p, face, "Ağ", {0, 0, 0}, 2, 60, 20, 0);
  EXPECT_TRUE(all_white(p));
  // The same text at a real size does leave marks, which shows that the blank raster above is not
  // due to a bad position or limit.
  draw_glyphs(p, face, "Ağ", {0, 0, 0}, 2, 60, 20, 20);
  EXPECT_FALSE(all_white(p));
}

TEST(DrawGlyphs, CutsAtTheRightLimitGlyphByGlyph) {
  const Face face = bold();
  const float size = 20, x = 3;
  const Faces faces;
  const float width = measure_width(faces, {"AB", true, {}}, size);
  const float first = measure_width(faces, {"A", true, {}}, size);
  Pixmap whole = white(60, 30), cut = white(60, 30), only_first = white(60, 30);
  draw_glyphs(whole, face, "AB", {0, 0, 0}, x, x + width, 22, size);
  // The limit falls a hundredth of a pixel short of the full width, so B no longer fits and is
  // left out whole, not sliced. The result must equal drawing A alone without a limit.
  draw_glyphs(cut, face, "AB", {0, 0, 0}, x, x + width - 0.01f, 22, size);
  draw_glyphs(only_first, face, "A", {0, 0, 0}, x, std::numeric_limits<float>::infinity(), 22,
              size);
  EXPECT_NE(whole.data()[0], 0);  // sanity: the corner stays white
  EXPECT_FALSE(std::equal(whole.data().begin(), whole.data().end(), cut.data().begin()));
  EXPECT_TRUE(std::equal(cut.data().begin(), cut.data().end(), only_first.data().begin()));
  EXPECT_GT(first, 0);
}

TEST(DrawGlyphs, BlendsCoverageAndClipsAtTheRasterEdge) {
  // A full block glyph (U+2588) covers its cell, drawn from above-left of the
  // raster: inside it the pixels take the colour, below it they stay white.
  const Face face = regular();
  const auto block = face.outline(face.glyph_index(U'\u2588'));
  ASSERT_TRUE(block);
  const float size = 24, baseline = 8;
  // Font coordinates grow upwards and raster rows downwards, so the glyph's lowest point is
  // subtracted from the baseline after scaling.
  const auto bottom =
      static_cast<std::uint32_t>(std::ceil(baseline - block->y_min * size / kUnits));
  Pixmap p = white(20, 20);
  draw_glyphs(p, face, "\u2588\u2588", {192, 0, 0}, -12, 100, baseline, size);
  const std::uint8_t* inside = p.pixel(3, 2);
  // At full coverage the colour replaces the white completely, with no trace of the background,
  // and alpha stays 255.
  EXPECT_EQ(inside[0], 192);
  EXPECT_EQ(inside[1], 0);
  EXPECT_EQ(inside[3], 255);
  ASSERT_LT(bottom + 1, 20u);
  EXPECT_EQ(p.pixel(3, bottom + 1)[1], 255);
}

}  // namespace
}  // namespace kalvex::appearance::raster
