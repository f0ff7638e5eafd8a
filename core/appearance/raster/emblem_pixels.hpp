#pragma once

#include "base/bytes.hpp"
#include "platform/raster/pixmap.hpp"

namespace kalvex::appearance::raster {

// The built-in emblem decoded on first use and kept, read-only, for the rest
// of the process: every signature picture after the first draws it without
// decoding its PNG again. Safe to call from any thread.
const ::kalvex::raster::Pixmap& emblem_pixels();

// Whether `png` is the built-in emblem's file, byte for byte.
bool is_emblem_png(ByteView png);

}  // namespace kalvex::appearance::raster
