#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "core/appearance/resolved_appearance.hpp"
#include "base/bytes.hpp"
#include "platform/raster/pixmap.hpp"

namespace kalvex::appearance::raster {

enum class ErrorKind { SizeRefused, Encode };

struct Error {
  ErrorKind kind;
  std::string detail;
};

// "appearance: <detail>".
std::string display(const Error& e);

template <class T>
using Result = std::expected<T, Error>;

// Signature images are drawn at 300 dots per inch. The size comes from outside
// input (a page or field rectangle), so it is bounded before anything is
// allocated: each side at most 8192 pixels, the area at most 32 Mi pixels.
inline constexpr std::uint32_t kMaxSide = 8192;
inline constexpr std::uint64_t kMaxArea = 32ull * 1024 * 1024;

struct PixelSize {
  std::uint32_t width, height;
  bool operator==(const PixelSize&) const = default;
};

// A box of w x h points as pixels: max(1, round(w * 4.1666665)) each way, the
// product in single precision, rounded half away from zero. Refuses a side
// that is not finite or a size beyond the bounds above.
Result<PixelSize> pixel_size_for_points(double width_pt, double height_pt);

// Draws the signature picture: opaque premultiplied RGBA, width x height
// pixels. The same appearance and size always give the same pixels. A size
// of 0 or beyond the bounds above is refused.
Result<::kalvex::raster::Pixmap> render(const ResolvedAppearance& resolved, std::uint32_t width,
                                        std::uint32_t height);

// The same picture as a PNG file (RGBA, 8 bits, IHDR, IDAT and IEND only).
Result<Bytes> render_png(const ResolvedAppearance& resolved, std::uint32_t width,
                         std::uint32_t height);

}  // namespace kalvex::appearance::raster
