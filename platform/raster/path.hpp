#pragma once

#include <vector>

#include "platform/raster/error.hpp"
#include "platform/raster/pixmap.hpp"

namespace kalvex::raster {

// A vector path in pixmap coordinates (origin top-left, y downwards).
class Path {
 public:
  enum class Verb { Move, Line, Cubic, Close };
  struct Segment {
    Verb verb;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;  // end point in (x1, y1) unless cubic
  };

  Path& move_to(float x, float y);
  Path& line_to(float x, float y);
  Path& cubic_to(float x1, float y1, float x2, float y2, float x3, float y3);
  Path& close();
  // A closed circle, clockwise from the rightmost point, as four cubic arcs.
  Path& circle(float cx, float cy, float radius);

  const std::vector<Segment>& segments() const { return segments_; }

 private:
  std::vector<Segment> segments_;
};

// Anti-aliased, non-zero winding fill of an opaque colour, source-over.
Result<void> fill_path(Pixmap& target, const Path& path, Rgb colour);

// Anti-aliased stroke of an opaque colour, source-over, with butt caps and
// miter joins (miter limit 4).
Result<void> stroke_path(Pixmap& target, const Path& path, Rgb colour, float width);

}  // namespace kalvex::raster
