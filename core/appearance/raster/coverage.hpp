#pragma once

#include <cstdint>
#include <vector>

namespace kalvex::appearance::raster {

struct Point {
  float x, y;
};

// Per-pixel coverage of a closed outline by signed-area accumulation: each
// line adds its signed area to the cells it crosses, and a running sum over
// the cells, row by row, gives each pixel's coverage min(|sum|, 1).
// Coordinates are pixels of the buffer (origin top-left); points outside it
// are clamped to its edges.
class CoverageBuffer {
 public:
  CoverageBuffer(std::uint32_t width, std::uint32_t height);

  void line(Point from, Point to);
  void quad(Point from, Point control, Point to);
  void cubic(Point from, Point c1, Point c2, Point to);

  // Coverage 0..1 per pixel, rows top to bottom.
  std::vector<float> coverage() const;

 private:
  Point clamp(Point p) const;

  std::uint32_t width_, height_;
  std::vector<float> cells_;
};

}  // namespace kalvex::appearance::raster
