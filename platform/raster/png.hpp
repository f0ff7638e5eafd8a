#pragma once

#include <cstddef>

#include "base/bytes.hpp"
#include "platform/raster/error.hpp"
#include "platform/raster/pixmap.hpp"

namespace kalvex::raster {

inline constexpr std::size_t kPngDecodeLimit = 64 * 1024 * 1024;

// Decodes a PNG into premultiplied RGBA: 16-bit samples are reduced to 8 bits,
// palette and low bit depths expanded, grey made RGB, and images without alpha
// made opaque. An image whose decoded pixels need more than `max_bytes` is
// refused before anything is allocated for them.
Result<Pixmap> decode_png(ByteView png, std::size_t max_bytes = kPngDecodeLimit);

// Encodes straight-alpha RGBA (8 bits, colour type 6, no interlace) with only
// the IHDR, IDAT and IEND chunks. Premultiplied pixels with alpha below 255
// are divided back: c becomes min(255, trunc(c / (a / 255) + 0.5)).
Result<Bytes> encode_png(const Pixmap& pixmap);

}  // namespace kalvex::raster
