/*
 * Hands out the PNG bytes linked into the program, either as a view of that constant array or as a
 * copy the caller owns.
 */
#include "core/appearance/emblem.hpp"

#include <cstddef>

namespace kalvex::embedded {
extern const unsigned char kEmblemPng[];
extern const std::size_t kEmblemPng_size;
}  // namespace kalvex::embedded

namespace kalvex::appearance {

Bytes emblem_png() {
  const ByteView png = emblem_png_view();
  return Bytes(png.begin(), png.end());
}

ByteView emblem_png_view() { return {embedded::kEmblemPng, embedded::kEmblemPng_size}; }

}  // namespace kalvex::appearance
