#include "core/appearance/raster/emblem_pixels.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/appearance/emblem.hpp"

namespace kalvex::embedded {
extern const unsigned char kEmblemPixels[];
extern const std::size_t kEmblemPixels_size;
}  // namespace kalvex::embedded

namespace kalvex::appearance::raster {
namespace {

constexpr std::size_t kHeaderSize = 8;

std::uint32_t u32_at(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// write-emblem-pixels wrote them at build time: width and height, then the
// rows. Data that does not fit its own header is a broken build, not a
// condition any caller could handle.
::kalvex::raster::PixmapView embedded_emblem() {
  const unsigned char* bytes = embedded::kEmblemPixels;
  const std::size_t size = embedded::kEmblemPixels_size;
  const std::uint32_t width = size < kHeaderSize ? 0 : u32_at(bytes);
  const std::uint32_t height = size < kHeaderSize ? 0 : u32_at(bytes + 4);
  // Divided rather than multiplied: a garbled header cannot overflow.
  const std::size_t row_bytes = std::size_t{width} * 4;
  const bool fits = width != 0 && height != 0 && (size - kHeaderSize) % row_bytes == 0 &&
                    (size - kHeaderSize) / row_bytes == height;
  if (!fits) {
    std::fprintf(stderr, "embedded emblem pixels do not match their header\n");
    std::abort();
  }
  return {width, height, bytes + kHeaderSize};
}

}  // namespace

::kalvex::raster::PixmapView emblem_pixels() {
  static const ::kalvex::raster::PixmapView pixels = embedded_emblem();
  return pixels;
}

bool is_emblem_png(ByteView png) { return std::ranges::equal(png, emblem_png_view()); }

}  // namespace kalvex::appearance::raster
