/*
 * Checks how a resolved appearance becomes pixels, from the conversion of points into a bounded
 * pixel size, through the layout, to the finished picture and its PNG form. No expected picture is
 * stored: a case compares two renders that must agree byte for byte, or looks at chosen pixels and
 * regions. Where a region depends on the layout, compute_layout is called with the same appearance
 * and size as the render, so both speak of the same boxes.
 */
#include "core/appearance/raster/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "core/appearance/emblem.hpp"
#include "core/appearance/layout/appearance_layout.hpp"
#include "core/appearance/raster/legal_note.hpp"
#include "core/appearance/resolve.hpp"
#include "platform/raster/png.hpp"

namespace kalvex::appearance::raster {
namespace {

using layout::compute_layout;

// Carries no image, so the initials are what the band shows until a test sets image_bytes.
ResolvedAppearance signer_appearance() {
  ResolvedAppearance r;
  r.heading = "Ad Soyad";
  r.resolved_lines = {"Nitelikli ESHS", "2025-03-07"};
  r.logo_initials = "AS";
  r.legal_note = std::string(kLegalNote);
  return r;
}

::kalvex::raster::Pixmap rendered(const ResolvedAppearance& r, std::uint32_t w, std::uint32_t h) {
  auto p = render(r, w, h);
  EXPECT_TRUE(p) << display(p.error());
  return std::move(*p);
}

// The start is rounded up and the last pixel before the far edge is left out, which keeps partly
// covered edge pixels out of the check. To cover a whole 200 x 80 picture the box must therefore
// be 201 x 81: x runs while it is below 0 + 201 - 1, that is from 0 to 199. A box one pixel wide
// or less has nothing to inspect and counts as white. Alpha is not looked at.
bool region_white(const ::kalvex::raster::Pixmap& p, const layout::Box& box) {
  for (auto y = static_cast<std::uint32_t>(std::ceil(box.y)); y < box.y + box.height - 1; ++y) {
    for (auto x = static_cast<std::uint32_t>(std::ceil(box.x)); x < box.x + box.width - 1; ++x) {
      const std::uint8_t* px = p.pixel(x, y);
      if (px[0] != 255 || px[1] != 255 || px[2] != 255) return false;
    }
  }
  return true;
}

TEST(PixelSize, ConvertsPointsAt300DpiAndRefusesUnboundedSizes) {
  struct Case {
    double w, h;
    std::optional<PixelSize> size;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {200, 80, PixelSize{833, 333}},
      {0, -5, PixelSize{1, 1}},
      {0.12, 0.0, PixelSize{1, 1}},
      {1966.08, 983.04, PixelSize{8192, 4096}},  // the largest area, exactly 32 Mi pixels
      {1966.08, 983.3, std::nullopt},            // 8192 x 4097: area above the bound
      {1966.3, 1, std::nullopt},                 // 8193 pixels wide
      {nan, 80, std::nullopt},
      {200, inf, std::nullopt},
      {1e30, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto size = pixel_size_for_points(c.w, c.h);
    if (c.size) {
      ASSERT_TRUE(size) << c.w << "x" << c.h << ": " << display(size.error());
      EXPECT_EQ(*size, *c.size) << c.w << "x" << c.h;
    } else {
      ASSERT_FALSE(size) << c.w << "x" << c.h;
      EXPECT_EQ(size.error().kind, ErrorKind::SizeRefused);
    }
  }
  // render checks the bounds again for sizes given directly in pixels. Here a zero side is
  // refused, not raised to 1 as in the conversion from points.
  for (auto [w, h] : {std::pair{0u, 1u}, {1u, 0u}, {8193u, 1u}, {8192u, 4097u}}) {
    const auto p = render(signer_appearance(), w, h);
    ASSERT_FALSE(p) << w << "x" << h;
    EXPECT_EQ(p.error().kind, ErrorKind::SizeRefused);
  }
}

TEST(Render, IsDeterministicOpaqueAndPngMatchesPixels) {
  const ResolvedAppearance r = signer_appearance();
  const auto a = rendered(r, 833, 333), b = rendered(r, 833, 333);
  EXPECT_TRUE(std::equal(a.data().begin(), a.data().end(), b.data().begin()));
  // Pixels are four bytes with alpha last, so the walk starts at 3 and steps by 4.
  for (std::size_t i = 3; i < a.data().size(); i += 4) ASSERT_EQ(a.data()[i], 255);
  const auto png = render_png(r, 833, 333);
  ASSERT_TRUE(png);
  const auto decoded = ::kalvex::raster::decode_png(*png);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(std::equal(a.data().begin(), a.data().end(), decoded->data().begin()));
}

TEST(Render, CallsOnManyThreadsShareNothing) {
  ResolvedAppearance r = signer_appearance();
  r.image_bytes = emblem_png();
  const auto serial = rendered(r, 400, 160);
  std::vector<std::thread> threads;
  std::vector<int> same(4, 0);  // one int per thread: no shared bytes
  for (std::size_t i = 0; i < same.size(); ++i) {
    // The index is captured by value because the loop changes it while the threads run. The rest
    // is captured by reference and outlives them, since they are joined before the test ends. A
    // failed render stores 0 and shows up in the final comparison.
    threads.emplace_back([&, i] {
      const auto p = render(r, 400, 160);
      same[i] = p && std::equal(p->data().begin(), p->data().end(), serial.data().begin());
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(same, std::vector<int>(4, 1));
}

TEST(Render, ACanvasMadeAheadIsDrawnOnOnlyWhenItsSizeAndBorderFit) {
  // Whichever canvas is handed over, the picture is the one a fresh canvas
  // gives: a fitting one has its pixels, any other is left aside.
  struct Case {
    const char* what;
    bool appearance_border;
    std::uint32_t width, height;
    bool canvas_border;
  };
  const Case cases[] = {
      {"fitting, with a border", true, 600, 240, true},
      {"fitting, without a border", false, 600, 240, false},
      {"a border not asked for", false, 600, 240, true},
      {"no border where one is asked for", true, 600, 240, false},
      {"narrower", true, 599, 240, true},
      {"lower", true, 600, 239, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResolvedAppearance r = signer_appearance();
    r.border = c.appearance_border;
    auto ahead = blank_canvas(c.width, c.height, c.canvas_border);
    ASSERT_TRUE(ahead) << display(ahead.error());
    // The canvas is moved in, so each case makes its own. One that does not fit must not lead to
    // an error or to a picture of the canvas's size: the result stays 600 x 240.
    const auto drawn = render(r, 600, 240, std::move(*ahead));
    ASSERT_TRUE(drawn) << display(drawn.error());
    const auto fresh = rendered(r, 600, 240);
    ASSERT_EQ(drawn->width(), fresh.width());
    ASSERT_EQ(drawn->height(), fresh.height());
    EXPECT_TRUE(std::ranges::equal(drawn->data(), fresh.data()));
  }
}

TEST(Render, DegenerateAppearancesAndSizesStillGiveAPicture) {
  ResolvedAppearance empty;
  empty.border = false;
  // Initials made of spaces alone count as none, so they must leave no mark.
  empty.logo_initials = "  ";
  const auto blank = rendered(empty, 200, 80);
  EXPECT_TRUE(region_white(blank, {0, 0, 201, 81}));

  empty.border = true;
  const auto framed = rendered(empty, 200, 80);
  // The left edge at mid-height belongs to the border, whose red channel is 0x1a. The region below
  // spans x 3 to 196 and y 3 to 76, which leaves three pixels on every side for the border.
  EXPECT_EQ(framed.pixel(0, 40)[0], 0x1a);
  EXPECT_TRUE(region_white(framed, {3, 3, 195, 75}));

  // 1 x 100 is narrower than its border: nothing is drawn at all.
  EXPECT_TRUE(region_white(rendered(empty, 1, 100), {0, 0, 2, 101}));
  // 1 x 1 with everything present completes.
  EXPECT_EQ(rendered(signer_appearance(), 1, 1).data().size(), 4u);
}

TEST(Render, UnreadableImageLeavesTheBandEmptyAndAnImageHidesTheInitials) {
  ResolvedAppearance r = signer_appearance();
  // Bytes that cannot be decoded do not fail the render, and the initials do not step in for them:
  // the band stays white while the text is still drawn.
  r.image_bytes = to_bytes("GIF89a, not a PNG");
  const auto layout = compute_layout(r, 833, 333);
  ASSERT_TRUE(layout.band_shown);
  layout::Box band = layout.band;
  band.height -= 40;  // above the caption under the band
  const auto with_garbage = rendered(r, 833, 333);
  EXPECT_TRUE(region_white(with_garbage, band));
  EXPECT_FALSE(region_white(with_garbage, layout.text));

  // A solid green image fills the band's middle; no white initials on it.
  auto green = ::kalvex::raster::Pixmap::create(4, 4);
  ASSERT_TRUE(green);
  green->fill({0, 200, 0});
  r.image_bytes = *::kalvex::raster::encode_png(*green);
  const auto with_image = rendered(r, 833, 333);
  const auto cx = static_cast<std::uint32_t>(band.x + band.width / 2);
  const auto cy = static_cast<std::uint32_t>(band.y + band.height / 2);
  // Looks at 20 pixels across the middle of the band, from cx - 10 to cx + 9, where initials would
  // be. White strokes would raise the red channel from 0 to 255.
  for (std::uint32_t dx = 0; dx < 20; ++dx) {
    const std::uint8_t* px = with_image.pixel(cx - 10 + dx, cy);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 200);
  }
}

// The emblem is drawn from pixels decoded once; a PNG of the same pixels in
// other bytes goes through the decoder. Both must give the same picture, and
// a file that only starts like the emblem is not taken for it.
TEST(Emblem, KeptPixelsDrawLikeAFreshDecode) {
  const auto decoded = ::kalvex::raster::decode_png(emblem_png());
  ASSERT_TRUE(decoded);
  const auto same_pixels = ::kalvex::raster::encode_png(*decoded);
  ASSERT_TRUE(same_pixels);
  // Without different bytes the second render could take the kept pixels too, and the comparison
  // would prove nothing.
  ASSERT_NE(*same_pixels, emblem_png());
  const auto redecoded = ::kalvex::raster::decode_png(*same_pixels);
  ASSERT_TRUE(redecoded);
  ASSERT_TRUE(std::ranges::equal(redecoded->data(), decoded->data()));

  ResolvedAppearance r = signer_appearance();
  r.image_bytes = emblem_png();
  const auto kept = rendered(r, 833, 333);
  r.image_bytes = *same_pixels;
  EXPECT_TRUE(std::ranges::equal(rendered(r, 833, 333).data(), kept.data()));

  Bytes cut = emblem_png();
  cut.resize(cut.size() / 2);
  r.image_bytes = cut;
  // The cut file still begins like the emblem, yet it must draw exactly what any other unreadable
  // image does.
  const auto from_cut = rendered(r, 833, 333);
  r.image_bytes = to_bytes("not a PNG");
  EXPECT_TRUE(std::ranges::equal(from_cut.data(), rendered(r, 833, 333).data()));
}

TEST(Emblem, IsALargeRgbaPictureOnATransparentBackground) {
  const auto emblem = ::kalvex::raster::decode_png(emblem_png());
  ASSERT_TRUE(emblem);
  EXPECT_EQ(emblem->width(), 1904u);
  EXPECT_EQ(emblem->height(), 826u);
  EXPECT_EQ(emblem->pixel(0, 0)[3], 0);                             // transparent corner
  EXPECT_EQ(emblem->pixel(400, 413)[3], 255);                       // the seal
  EXPECT_GT(emblem->pixel(400, 83)[0], emblem->pixel(400, 83)[2]);  // red ring
}

TEST(LegalNote, SplitsIntoTheTwoLinesOrKeepsASingleWord) {
  const Faces faces;
  EXPECT_EQ(
      legal_note_lines(faces, kLegalNote),
      (std::vector<std::string>{"Bu belge, 5070 sayılı Elektronik İmza",
                                "Kanunu'na göre güvenli elektronik imza ile imzalanmıştır."}));
  // Blanks around the word are trimmed, the no-break space included, and no empty second line is
  // added.
  EXPECT_EQ(legal_note_lines(faces, "  Not \u00a0"), std::vector<std::string>{"Not"});
}

TEST(Layout, BandShareRunsAndSizes) {
  ResolvedAppearance r = signer_appearance();
  r.legal_note.reset();
  // The ratio is a percentage held between 10 and 70, so the extremes 0 and 255 give shares of 0.1
  // and 0.7 of the inner width.
  for (auto [ratio, share] : {std::pair{0, 0.1f}, {255, 0.7f}}) {
    r.ratio = static_cast<std::uint8_t>(ratio);
    const auto l = compute_layout(r, 1000, 400);
    EXPECT_FLOAT_EQ(l.band.width, share * l.inner_width) << ratio;
  }
  // An explicit size is held between 7 and 40 in the same way.
  r.font_pt = 0;
  EXPECT_EQ(compute_layout(r, 1000, 400).base_size, 7);
  r.font_pt = 255;
  EXPECT_EQ(compute_layout(r, 1000, 400).base_size, 40);

  // Without a band the caption is the last run; automatic sizing keeps every
  // run while the fitted size is at least 7 pixels.
  ResolvedAppearance many;
  many.legal_note = "Not";
  // These twenty lines and the caption make up the 21 runs expected below.
  for (int i = 0; i < 20; ++i) many.resolved_lines.push_back("satır " + std::to_string(i));
  auto l = compute_layout(many, 2000, 900);
  ASSERT_EQ(l.runs.size(), 21u);
  EXPECT_EQ(l.runs.back(), (layout::TextRun{layout::kCaption, true, layout::kLegalRed}));
  // A box too low for them keeps floor(text height / 7.7777781) runs, the first ones.
  l = compute_layout(many, 2000, 120);
  // A text height of 100, for example, would keep floor(12.86) = 12 runs. As runs are dropped from
  // the end, the caption goes before the lines do.
  EXPECT_EQ(l.runs.size(), static_cast<std::size_t>(std::floor(l.text.height / 7.7777781f)));
  EXPECT_EQ(l.runs.front().text, "satır 0");
}

}  // namespace
}  // namespace kalvex::appearance::raster
