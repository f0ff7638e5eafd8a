#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/raster/error.hpp"

namespace kalvex::raster {

// An opaque colour, straight red, green and blue.
struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Read-only premultiplied RGBA pixels laid out as a Pixmap's, kept by
// another owner (a Pixmap, or pixels built into the program) that outlives
// the view.
struct PixmapView {
  std::uint32_t width;
  std::uint32_t height;
  const std::uint8_t* data;

  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return data + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// Premultiplied RGBA pixels, four bytes each in the order red, green, blue,
// alpha, rows from top to bottom without gaps.
class Pixmap {
 public:
  // Refuses a side of 0 and a row of more than INT32_MAX bytes.
  static Result<Pixmap> create(std::uint32_t width, std::uint32_t height);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::span<std::uint8_t> data() { return data_; }
  std::span<const std::uint8_t> data() const { return data_; }
  std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) {
    return data_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  }
  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const {
    return data_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  }

  // Every pixel becomes the opaque colour.
  void fill(Rgb colour);

  // Hands the pixels over without copying them; the pixmap is spent.
  std::vector<std::uint8_t> release() && { return std::move(data_); }

  operator PixmapView() const { return {width_, height_, data_.data()}; }

 private:
  Pixmap(std::uint32_t width, std::uint32_t height)
      : width_(width), height_(height), data_(static_cast<std::size_t>(width) * height * 4) {}

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> data_;
};

// Draws `source` scaled by `scale` with its top-left corner at (x, y), sampling
// the nearest source pixel, blended source-over without anti-aliased edges: a
// destination pixel is painted when its centre lies inside the scaled image.
void draw_pixmap_scaled(Pixmap& target, PixmapView source, float x, float y, float scale);

}  // namespace kalvex::raster
