#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "core/appearance/resolved_appearance.hpp"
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

// What a picture is drawn on before anything else: the background, and the
// border when `border`. Nothing else of the appearance decides these pixels,
// so a canvas can be made before the rest of the appearance is known.
struct Canvas {
  ::kalvex::raster::Pixmap pixels;
  bool border;
};

// A canvas of width x height pixels; sizes are refused as by render.
Result<Canvas> blank_canvas(std::uint32_t width, std::uint32_t height, bool border);

// Draws the signature picture: opaque premultiplied RGBA, width x height
// pixels. The same appearance and size always give the same pixels. A size
// of 0 or beyond the bounds above is refused. `ahead`, a canvas made earlier,
// is drawn on when it has this size and the appearance's border; otherwise a
// new one is made.
Result<::kalvex::raster::Pixmap> render(const ResolvedAppearance& resolved, std::uint32_t width,
                                        std::uint32_t height,
                                        std::optional<Canvas> ahead = std::nullopt);

// The same picture as a PNG file (RGBA, 8 bits, IHDR, IDAT and IEND only).
Result<Bytes> render_png(const ResolvedAppearance& resolved, std::uint32_t width,
                         std::uint32_t height);

}  // namespace kalvex::appearance::raster
