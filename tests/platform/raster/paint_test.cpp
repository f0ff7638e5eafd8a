/*
 * Checks drawing on a `Pixmap`: filling paths, stroking them and blending a scaled pixmap. Tests
 * start from an opaque white canvas made by `white`, draw once, and read single pixels back
 * through `at`. Shapes are placed so that the coverage of a pixel can be worked out by hand, and
 * neighbours just outside are checked for staying white.
 */
#include <gtest/gtest.h>

#include "platform/raster/path.hpp"
#include "platform/raster/pixmap.hpp"

namespace kalvex::raster {
namespace {

Pixmap white(std::uint32_t w, std::uint32_t h) {
  auto p = Pixmap::create(w, h);
  EXPECT_TRUE(p);
  p->fill({255, 255, 255});
  return std::move(*p);
}

// Copies the four channels, in the order red, green, blue, alpha, so that a whole pixel can be
// compared at once.
std::array<std::uint8_t, 4> at(const Pixmap& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* px = p.pixel(x, y);
  return {px[0], px[1], px[2], px[3]};
}

TEST(Pixmap, RefusesSizesThatCannotBeAddressed) {
  EXPECT_FALSE(Pixmap::create(0, 1));
  EXPECT_FALSE(Pixmap::create(1, 0));
  // 536870912 is 2^29, and at 4 bytes a pixel one row would take 2^31 bytes, one more than a
  // signed 32-bit integer can hold.
  EXPECT_FALSE(Pixmap::create(536870912, 1));
  EXPECT_TRUE(Pixmap::create(1, 1));
}

TEST(FillPath, CoversWholePixelsFullyAndEdgesPartly) {
  Pixmap p = white(6, 4);
  Path rect;
  // Spans x 1 to 3.5 and y 1 to 3: columns 1 and 2 are covered fully and column 3 by half, which
  // turns white into about 255 * 0.5 = 127.5.
  rect.move_to(1, 1).line_to(3.5f, 1).line_to(3.5f, 3).line_to(1, 3).close();
  ASSERT_TRUE(fill_path(p, rect, {0, 0, 0}));
  EXPECT_EQ(at(p, 0, 1), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(at(p, 1, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(at(p, 2, 2), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_NEAR(at(p, 3, 1)[0], 128, 2);  // half covered
  EXPECT_EQ(at(p, 4, 1)[0], 255);
  EXPECT_EQ(at(p, 1, 3)[0], 255);

  Path broken;
  // A coordinate that is not a number makes the fill report failure.
  broken.move_to(0, 0).line_to(std::numeric_limits<float>::quiet_NaN(), 1).close();
  EXPECT_FALSE(fill_path(p, broken, {0, 0, 0}));
}

TEST(StrokePath, ButtCapsStopAtTheEndPoints) {
  Pixmap p = white(10, 5);
  Path line;
  // Width 1 around y 2.5 covers exactly row 2, and x 2 to 8 covers columns 2 to 7. Caps reaching
  // half a width past the ends would tint columns 1 and 8.
  line.move_to(2, 2.5f).line_to(8, 2.5f);
  ASSERT_TRUE(stroke_path(p, line, {26, 115, 232}, 1));
  EXPECT_EQ(at(p, 2, 2), (std::array<std::uint8_t, 4>{26, 115, 232, 255}));
  EXPECT_EQ(at(p, 7, 2), (std::array<std::uint8_t, 4>{26, 115, 232, 255}));
  EXPECT_EQ(at(p, 1, 2)[0], 255);
  EXPECT_EQ(at(p, 8, 2)[0], 255);
  EXPECT_EQ(at(p, 4, 1)[0], 255);
  EXPECT_FALSE(stroke_path(p, line, {0, 0, 0}, 0));
}

TEST(DrawPixmapScaled, SamplesTheNearestPixelAndBlendsSourceOver) {
  auto source = Pixmap::create(2, 1);
  ASSERT_TRUE(source);
  // Colours are premultiplied, so the blue of 64 already includes its alpha of 128. Over white,
  // 255 * (1 - 128 / 255) = 127 remains of each channel, giving 127, 127 and 64 + 127 = 191.
  const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 64, 128};  // red; half-transparent blue
  std::copy(std::begin(pixels), std::end(pixels), source->data().begin());
  Pixmap p = white(8, 4);
  draw_pixmap_scaled(p, *source, 1, 1, 2);  // covers x 1..5, y 1..3
  // Green tells drawn from untouched: it is 0 under the red, 127 under the blue and 255 on bare
  // white.
  EXPECT_EQ(at(p, 0, 1)[1], 255);
  EXPECT_EQ(at(p, 1, 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(p, 2, 2), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(p, 3, 1), (std::array<std::uint8_t, 4>{127, 127, 191, 255}));
  EXPECT_EQ(at(p, 4, 2), (std::array<std::uint8_t, 4>{127, 127, 191, 255}));
  EXPECT_EQ(at(p, 5, 1)[1], 255);
  EXPECT_EQ(at(p, 1, 3)[1], 255);

  Pixmap clipped = white(2, 2);
  // Covers x -3 to 1 and y -1 to 1, so pixel (0, 0) alone is hit; it lies 3 pixels into the image,
  // and 3 / 2 rounds down to source column 1.
  draw_pixmap_scaled(clipped, *source, -3, -1, 2);  // only the right half lands on it
  EXPECT_EQ(at(clipped, 0, 0), (std::array<std::uint8_t, 4>{127, 127, 191, 255}));
  EXPECT_EQ(at(clipped, 1, 0)[1], 255);
}

}  // namespace
}  // namespace kalvex::raster
