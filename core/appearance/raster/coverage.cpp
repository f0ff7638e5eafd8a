/*
 * Turns outlines into a coverage value per pixel by accumulating signed areas. line() records, for
 * each row it crosses, how the covered area changes from cell to cell; quad() and cubic() cut
 * curves into such lines, and coverage() adds the changes up. Outlines must be closed, so that the
 * changes of a row cancel out and nothing carries over into the rows below.
 */
#include "core/appearance/raster/coverage.hpp"

#include <algorithm>
#include <cmath>

namespace kalvex::appearance::raster {

// Two spare cells: a line ending on the right edge spills into them.
CoverageBuffer::CoverageBuffer(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width) * height + 2, 0.0f) {}

// Keeps the cell indices in range. A vertical line left of the raster moves to x = 0 and so still
// counts for the pixels to its right.
Point CoverageBuffer::clamp(Point p) const {
  return {std::clamp(p.x, 0.0f, static_cast<float>(width_)),
          std::clamp(p.y, 0.0f, static_cast<float>(height_))};
}

void CoverageBuffer::line(Point from, Point to) {
  Point p0 = clamp(from), p1 = clamp(to);
  // A level line adds no area, and returning here also avoids dividing by a zero height below.
  if (std::fabs(p0.y - p1.y) <= 1e-7f) return;
  float dir = 1.0f;
  if (p0.y > p1.y) {
    std::swap(p0, p1);
    dir = -1.0f;
  }
  const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
  float x = p0.x;
  const auto row_end = std::min<std::size_t>(height_, static_cast<std::size_t>(std::ceil(p1.y)));
  for (std::size_t row = static_cast<std::size_t>(p0.y); row < row_end; ++row) {
    float* cells = cells_.data() + row * width_;
    const float dy =
        std::min(static_cast<float>(row + 1), p1.y) - std::max(static_cast<float>(row), p0.y);
    const float x_next = x + dxdy * dy;
    const float d = dy * dir;
    const float x0 = std::min(x, x_next), x1 = std::max(x, x_next);
    const float x0_floor = std::floor(x0);
    const auto x0i = static_cast<std::size_t>(x0_floor);
    const float x1_ceil = std::ceil(x1);
    const auto x1i = static_cast<std::size_t>(x1_ceil);
    if (x1i <= x0i + 1) {
      // The line stays within one column: split its area at its mid x.
      const float xmf = 0.5f * (x + x_next) - x0_floor;
      // A line going down at x = 2.25 through a whole row adds 0.75 to cell 2 and 0.25 to cell 3,
      // so the running sum is 0.75 at pixel 2 and 1 after it.
      cells[x0i] += d - d * xmf;
      cells[x0i + 1] += d * xmf;
    } else {
      // Shares `d` over the crossed columns so that the parts add up to `d`. From x = 0.5 to 2.5
      // with d = 1, the cells get 0.0625, 0.4375, 0.4375 and 0.0625.
      const float s = 1.0f / (x1 - x0);
      const float x0f = x0 - x0_floor;
      const float a0 = 0.5f * s * (1.0f - x0f) * (1.0f - x0f);
      const float x1f = x1 - x1_ceil + 1.0f;
      const float am = 0.5f * s * x1f * x1f;
      cells[x0i] += d * a0;
      if (x1i == x0i + 2) {
        cells[x0i + 1] += d * (1.0f - a0 - am);
      } else {
        const float a1 = s * (1.5f - x0f);
        cells[x0i + 1] += d * (a1 - a0);
        for (std::size_t xi = x0i + 2; xi + 1 < x1i; ++xi) cells[xi] += d * s;
        const float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
        cells[x1i - 1] += d * (1.0f - a2 - am);
      }
      cells[x1i] += d * am;
    }
    x = x_next;
  }
}

namespace {

// Segments for a curve whose second difference of control points has squared
// length `devsq`: flat curves (under a third of a pixel) stay one line.
std::size_t segments_for(float devsq) {
  if (devsq < 0.333f) return 1;
  // Grows with the fourth root: a `devsq` of 27 gives 4 segments.
  return 1 + static_cast<std::size_t>(std::sqrt(std::sqrt(3.0f * devsq)));
}

float squared(float x, float y) { return x * x + y * y; }

}  // namespace

void CoverageBuffer::quad(Point p0, Point p1, Point p2) {
  const std::size_t n = segments_for(squared(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y));
  Point prev = p0;
  for (std::size_t i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n), u = 1 - t;
    // At the last step t is 1 and the point is p2 itself, so the next piece of the outline joins
    // without a gap.
    const Point next{u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                     u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
    line(prev, next);
    prev = next;
  }
}

void CoverageBuffer::cubic(Point p0, Point p1, Point p2, Point p3) {
  const std::size_t n =
      segments_for(std::max(squared(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                            squared(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y)));
  Point prev = p0;
  for (std::size_t i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n), u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    const Point next{a * p0.x + b * p1.x + c * p2.x + e * p3.x,
                     a * p0.y + b * p1.y + c * p2.y + e * p3.y};
    line(prev, next);
    prev = next;
  }
}

std::vector<float> CoverageBuffer::coverage() const {
  std::vector<float> out(static_cast<std::size_t>(width_) * height_);
  float sum = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The sum runs on across rows. Its sign depends on the outline's direction, which fabs()
    // removes; outlines of opposite direction cancel out and leave holes, and overlaps in the same
    // direction are capped at 1.
    sum += cells_[i];
    out[i] = std::min(std::fabs(sum), 1.0f);
  }
  return out;
}

}  // namespace kalvex::appearance::raster
