#pragma once

#include "platform/raster/font_face.hpp"

namespace kalvex::appearance::raster {

using Face = ::kalvex::raster::FontFace;

// DejaVu Sans Book and Bold 2.37, parsed anew from the program's embedded
// data on every call (no face is shared between calls or threads).
Face regular();
Face bold();

}  // namespace kalvex::appearance::raster
