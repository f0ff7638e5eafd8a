#pragma once

#include "platform/raster/font_face.hpp"

namespace kalvex::appearance::raster {

using Face = ::kalvex::raster::FontFace;

// DejaVu Sans Book and Bold 2.37, parsed anew from the program's embedded
// data on every call (no face is shared between calls or threads).
Face regular();
Face bold();

// Both faces, parsed once for one picture and handed to every measure and
// draw of it. A picture's faces stay on its thread: FreeType faces are not
// safe for concurrent use.
struct Faces {
  Face regular_face = regular();
  Face bold_face = bold();

  const Face& of(bool bold_run) const { return bold_run ? bold_face : regular_face; }
};

}  // namespace kalvex::appearance::raster
