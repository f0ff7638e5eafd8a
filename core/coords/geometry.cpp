#include "core/coords/geometry.hpp"

#include <cmath>

namespace kalvex::coords {
namespace {

bool quarter_turned(std::uint32_t rot) { return rot == 90 || rot == 270; }

Size shown_page(const PageGeom& page) {
  return quarter_turned(page.rotate % 360) ? Size{page.hm, page.wm} : Size{page.wm, page.hm};
}

}  // namespace

PdfRect page_rect(const FractionRect& f, const PageGeom& page) {
  const std::uint32_t rot = page.rotate % 360;
  const Size shown = shown_page(page);
  // Upright shown-page coordinates, origin bottom left.
  const double a = shown.width * f.x;
  const double b = shown.width * (f.x + f.w);
  const double c = shown.height * (1 - f.y - f.h);
  const double d = shown.height * (1 - f.y);
  // /Rotate 90 turns the page clockwise for display, so the shown left edge
  // is the page's bottom edge; the other turns follow.
  double xs[2] = {a, b};
  double ys[2] = {c, d};
  if (rot == 90) {
    xs[0] = page.wm - d, xs[1] = page.wm - c;
    ys[0] = a, ys[1] = b;
  } else if (rot == 180) {
    xs[0] = page.wm - b, xs[1] = page.wm - a;
    ys[0] = page.hm - d, ys[1] = page.hm - c;
  } else if (rot == 270) {
    xs[0] = c, xs[1] = d;
    ys[0] = page.hm - b, ys[1] = page.hm - a;
  }
  // fmin and fmax give the other operand when one is NaN.
  return PdfRect{page.llx + std::fmin(xs[0], xs[1]), page.lly + std::fmin(ys[0], ys[1]),
                 page.llx + std::fmax(xs[0], xs[1]), page.lly + std::fmax(ys[0], ys[1])};
}

Size shown_size(const FractionRect& f, const PageGeom& page) {
  const Size shown = shown_page(page);
  return Size{shown.width * f.w, shown.height * f.h};
}

}  // namespace kalvex::coords
