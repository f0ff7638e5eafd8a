#include "core/appearance/raster/emblem_pixels.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/appearance/emblem.hpp"
#include "platform/raster/png.hpp"

namespace kalvex::appearance::raster {
namespace {

// The pixels come from the build; a stale or misread copy would change
// every signature picture that shows the emblem.
TEST(EmblemPixels, AreExactlyWhatDecodingTheEmblemGives) {
  const auto decoded = ::kalvex::raster::decode_png(emblem_png_view());
  ASSERT_TRUE(decoded);
  const auto embedded = emblem_pixels();
  ASSERT_EQ(embedded.width, decoded->width());
  ASSERT_EQ(embedded.height, decoded->height());
  EXPECT_TRUE(
      std::ranges::equal(decoded->data(), std::span(embedded.data, decoded->data().size())));
}

}  // namespace
}  // namespace kalvex::appearance::raster
