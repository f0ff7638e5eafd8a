#include "core/appearance/raster/emblem_pixels.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/appearance/emblem.hpp"
#include "platform/raster/png.hpp"

namespace kalvex::appearance::raster {
namespace {

// The emblem is fixed data built into the program; one that does not decode
// is a broken build, not a condition any caller could handle.
::kalvex::raster::Pixmap decode_emblem() {
  auto pixels = ::kalvex::raster::decode_png(emblem_png_view());
  if (!pixels) {
    std::fprintf(stderr, "embedded emblem does not decode: %s\n",
                 ::kalvex::raster::display(pixels.error()).c_str());
    std::abort();
  }
  return std::move(*pixels);
}

}  // namespace

const ::kalvex::raster::Pixmap& emblem_pixels() {
  static const ::kalvex::raster::Pixmap pixels = decode_emblem();
  return pixels;
}

bool is_emblem_png(ByteView png) { return std::ranges::equal(png, emblem_png_view()); }

}  // namespace kalvex::appearance::raster
