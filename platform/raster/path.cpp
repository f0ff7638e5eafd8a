/*
 * Records vector paths as a list of segments and paints them onto a pixmap with Cairo. Building a
 * path touches no Cairo state; fill_path() and stroke_path() replay the segments into a temporary
 * mask through paint_through_mask(), differing only in the drawing step they pass in. The target
 * is written after Cairo has finished without an error, so a refused path leaves it unchanged.
 */
#include "platform/raster/path.hpp"

#include <cairo.h>

#include <cmath>
#include <memory>

namespace kalvex::raster {

Path& Path::move_to(float x, float y) {
  segments_.push_back({Verb::Move, x, y});
  return *this;
}

Path& Path::line_to(float x, float y) {
  segments_.push_back({Verb::Line, x, y});
  return *this;
}

Path& Path::cubic_to(float x1, float y1, float x2, float y2, float x3, float y3) {
  segments_.push_back({Verb::Cubic, x1, y1, x2, y2, x3, y3});
  return *this;
}

Path& Path::close() {
  segments_.push_back({Verb::Close});
  return *this;
}

Path& Path::circle(float cx, float cy, float radius) {
  // 0.5522848 places the control points so that each quarter deviates from
  // the true arc by less than 0.03 % of the radius.
  const float k = 0.5522848f * radius;
  // With centre (0, 0) and radius 10, k is about 5.52: the first arc runs from (10, 0) through the
  // control points (10, 5.52) and (5.52, 10) to (0, 10), which lies below the centre because y
  // grows downwards. The last arc ends where this move began, so closing adds no visible line.
  move_to(cx + radius, cy);
  cubic_to(cx + radius, cy + k, cx + k, cy + radius, cx, cy + radius);
  cubic_to(cx - k, cy + radius, cx - radius, cy + k, cx - radius, cy);
  cubic_to(cx - radius, cy - k, cx - k, cy - radius, cx, cy - radius);
  cubic_to(cx + k, cy - radius, cx + radius, cy - k, cx + radius, cy);
  return close();
}

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Calls here are not checked one by one: a Cairo context remembers its first error, and
// paint_through_mask() asks for it after painting.
void trace(cairo_t* cr, const Path& path) {
  for (const auto& s : path.segments()) {
    switch (s.verb) {
      case Path::Verb::Move:
        cairo_move_to(cr, s.x1, s.y1);
        break;
      case Path::Verb::Line:
        cairo_line_to(cr, s.x1, s.y1);
        break;
      case Path::Verb::Cubic:
        cairo_curve_to(cr, s.x1, s.y1, s.x2, s.y2, s.x3, s.y3);
        break;
      case Path::Verb::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

bool finite(const Path& path) {
  for (const auto& s : path.segments()) {
    // Coordinates a verb does not use keep their default 0, so testing all six is right for every
    // verb.
    for (float v : {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3}) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// Cairo draws the coverage of the path into an 8-bit alpha mask the size of
// the target; the opaque colour is then blended through that mask, which
// keeps our RGBA byte order independent of Cairo's native pixel layout.
template <class Paint>
Result<void> paint_through_mask(Pixmap& target, const Path& path, Rgb colour, Paint paint) {
  if (!finite(path)) return std::unexpected(Error{ErrorKind::Path, "path with a non-finite point"});
  const int width = static_cast<int>(target.width());
  const int height = static_cast<int>(target.height());
  Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height));
  // Cairo returns an error surface rather than null when creation fails, for example for sides
  // beyond its limit, so the status has to be asked.
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(Error{ErrorKind::Path, "cannot allocate a coverage mask"});
  }
  // A new context paints with opaque black, and a new image surface starts out transparent, so the
  // alpha stored in the mask is exactly the coverage.
  Context cr(cairo_create(mask.get()));
  cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_GRAY);
  trace(cr.get(), path);
  paint(cr.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(Error{
        ErrorKind::Path, std::string("cairo: ") + cairo_status_to_string(cairo_status(cr.get()))});
  }
  // Cairo requires a flush before the pixels are read directly, as drawing may still be pending.
  cairo_surface_flush(mask.get());
  const unsigned char* rows = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  const std::uint8_t channels[3] = {colour.r, colour.g, colour.b};
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by stride, not width, because Cairo pads them: an A8 row 5 pixels wide
    // takes 8 bytes.
    const unsigned char* coverage = rows + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const unsigned c = coverage[x];
      if (c == 0) continue;
      std::uint8_t* px = target.pixel(x, y);
      // Adding 127 before dividing by 255 rounds to the nearest value. Coverage 128 of channel 200
      // over 100 gives (25600 + 12700 + 127) / 255 = 150. The colour is opaque, so scaling it by
      // the coverage yields the premultiplied form the pixmap stores.
      for (int i = 0; i < 3; ++i) px[i] = (channels[i] * c + px[i] * (255 - c) + 127) / 255;
      // The same mix with a source alpha of 255: an opaque pixel stays at 255, and a transparent
      // one takes the coverage as its alpha.
      px[3] = (255 * c + px[3] * (255 - c) + 127) / 255;
    }
  }
  return {};
}

}  // namespace

Result<void> fill_path(Pixmap& target, const Path& path, Rgb colour) {
  return paint_through_mask(target, path, colour, [](cairo_t* cr) {
    // Under this rule two circles from circle() in one path, one inside the other, fill as a solid
    // disc: both turn the same way, so the inner area has winding number 2 and is no hole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  });
}

Result<void> stroke_path(Pixmap& target, const Path& path, Rgb colour, float width) {
  // Written as a negation so that NaN, which fails every comparison, is refused along with zero
  // and negative widths.
  if (!(width > 0) || !std::isfinite(width)) {
    return std::unexpected(Error{ErrorKind::Path, "stroke width must be positive"});
  }
  return paint_through_mask(target, path, colour, [width](cairo_t* cr) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // A join turns into a bevel once the miter would be longer than 4 line widths, which happens
    // for corners sharper than about 29 degrees.
    cairo_set_miter_limit(cr, 4);
    cairo_stroke(cr);
  });
}

}  // namespace kalvex::raster
