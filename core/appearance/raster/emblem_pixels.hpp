#pragma once

#include "base/bytes.hpp"
#include "platform/raster/pixmap.hpp"

namespace kalvex::appearance::raster {

// The built-in emblem's pixels, exactly as decoding its PNG gives them: they
// were decoded when the program was built and are read where they lie, so
// drawing the emblem decodes and copies nothing.
::kalvex::raster::PixmapView emblem_pixels();

// Whether `png` is the built-in emblem's file, byte for byte.
bool is_emblem_png(ByteView png);

}  // namespace kalvex::appearance::raster
