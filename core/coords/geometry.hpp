#pragma once

#include <cstdint>

namespace kalvex::coords {

// A rectangle in fractions of the page as it is shown (upright), origin at
// the top left, y downwards.
struct FractionRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const FractionRect&) const = default;
};

// One page in PDF points: the media box's size before rotation, its lower
// left corner, and /Rotate in degrees.
struct PageGeom {
  double wm = 0, hm = 0;
  std::uint32_t rotate = 0;
  double llx = 0, lly = 0;
  bool operator==(const PageGeom&) const = default;
};

// A /Rect in the page's own coordinates, x1 <= x2 and y1 <= y2.
struct PdfRect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Size {
  double width = 0, height = 0;
};

// Where a placement lands in the page's own coordinate space.
PdfRect page_rect(const FractionRect& placement, const PageGeom& page);

// The placement's size on the shown page, in points.
Size shown_size(const FractionRect& placement, const PageGeom& page);

}  // namespace kalvex::coords
