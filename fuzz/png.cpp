// PNG decoding under a small cap, so libFuzzer's own memory limit is never
// what stops a large image; a decoded picture must also encode. The chunk
// checksums are made right before decoding: otherwise nearly every mutation
// ends at the first checksum test.
#include "platform/raster/png.hpp"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using kalvex::Bytes;

std::uint32_t read_be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void fix_checksums(Bytes& png) {
  std::size_t pos = 8;  // behind the signature
  while (pos + 12 <= png.size()) {
    const std::uint32_t length = read_be32(&png[pos]);
    if (length > png.size() - pos - 12) return;
    const std::size_t crc_at = pos + 8 + length;
    const auto crc = static_cast<std::uint32_t>(crc32(0, &png[pos + 4], length + 4));
    for (int i = 0; i < 4; ++i) png[crc_at + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    pos = crc_at + 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  constexpr std::size_t kCap = 4 * 1024 * 1024;
  Bytes png(data, data + size);
  fix_checksums(png);
  const auto pixmap = raster::decode_png(png, kCap);
  if (!pixmap) return 0;
  if (std::size_t{pixmap->width()} * pixmap->height() * 4 > kCap) std::abort();
  if (!raster::encode_png(*pixmap)) std::abort();
  return 0;
}
