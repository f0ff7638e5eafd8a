// PNG decoding under a small cap, so libFuzzer's own memory limit is never
// what stops a large image; a decoded picture must also encode.
#include "platform/raster/png.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  constexpr std::size_t kCap = 4 * 1024 * 1024;
  const auto pixmap = raster::decode_png(ByteView(data, size), kCap);
  if (!pixmap) return 0;
  if (std::size_t{pixmap->width()} * pixmap->height() * 4 > kCap) std::abort();
  if (!raster::encode_png(*pixmap)) std::abort();
  return 0;
}
