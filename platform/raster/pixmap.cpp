/*
 * Creates, fills and composes premultiplied RGBA pixmaps. draw_pixmap_scaled() first works out
 * which target pixels the scaled image covers, clipped to the target, then maps each one back to a
 * source pixel and hands the pair to blend_over().
 */
#include "platform/raster/pixmap.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kalvex::raster {

Result<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height) {
  // The width limit keeps a row's byte count within a signed 32-bit integer: 536870911 pixels take
  // 2147483644 bytes.
  if (width == 0 || height == 0 || width > INT32_MAX / 4) {
    return std::unexpected(
        Error{ErrorKind::InvalidSize, fmt::format("cannot make a {}x{} pixmap", width, height)});
  }
  return Pixmap(width, height);
}

void Pixmap::fill(Rgb colour) {
  for (std::size_t i = 0; i < data_.size(); i += 4) {
    data_[i] = colour.r;
    data_[i + 1] = colour.g;
    data_[i + 2] = colour.b;
    data_[i + 3] = 255;
  }
}

namespace {

// Source-over of one premultiplied pixel onto another.
void blend_over(std::uint8_t* dst, const std::uint8_t* src) {
  const unsigned a = src[3];
  if (a == 255) {
    std::copy_n(src, 4, dst);
    return;
  }
  if (a == 0) return;
  for (int c = 0; c < 4; ++c) {
    // The source is already multiplied by its alpha, so only the destination is scaled. Channel
    // 100 at alpha 128 over 200 gives 100 + (200 * 127 + 127) / 255 = 200. The sum fits a byte as
    // long as no source channel exceeds its alpha.
    dst[c] = static_cast<std::uint8_t>(src[c] + (dst[c] * (255 - a) + 127) / 255);
  }
}

// The destination pixels [first, last) whose centres lie in [start, start + extent).
std::pair<std::int64_t, std::int64_t> covered_span(double start, double extent,
                                                   std::uint32_t limit) {
  // Pixel i has its centre at i + 0.5. A start of 0.6 and an extent of 2 give [1, 3), the pixels
  // with centres 1.5 and 2.5. As the end is exclusive, images that share an edge do not both paint
  // a pixel there.
  const double first = std::ceil(start - 0.5);
  const double last = std::ceil(start + extent - 0.5);
  const auto clamp = [limit](double v) {
    // Clamped while still a double, since converting a huge value to an integer first would be
    // undefined.
    return static_cast<std::int64_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  return {clamp(first), clamp(last)};
}

}  // namespace

void draw_pixmap_scaled(Pixmap& target, PixmapView source, float x, float y, float scale) {
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(x) || !std::isfinite(y)) return;
  const double k = scale;
  const auto [x0, x1] = covered_span(x, source.width * k, target.width());
  const auto [y0, y1] = covered_span(y, source.height * k, target.height());
  for (std::int64_t ty = y0; ty < y1; ++ty) {
    // Maps the centre of the target row back to the source: at scale 2 and y 0, row 3 gives
    // floor(3.5 / 2) = 1. The bounds here and below catch rounding at the edges. An empty source
    // yields an empty span, so height - 1 is not reached with a height of 0.
    const auto sy = std::min<std::int64_t>(
        static_cast<std::int64_t>(std::floor((ty + 0.5 - y) / k)), source.height - 1);
    for (std::int64_t tx = x0; tx < x1; ++tx) {
      const auto sx = std::min<std::int64_t>(
          static_cast<std::int64_t>(std::floor((tx + 0.5 - x) / k)), source.width - 1);
      blend_over(target.pixel(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)),
                 source.pixel(static_cast<std::uint32_t>(std::max<std::int64_t>(sx, 0)),
                              static_cast<std::uint32_t>(std::max<std::int64_t>(sy, 0))));
    }
  }
}

}  // namespace kalvex::raster
