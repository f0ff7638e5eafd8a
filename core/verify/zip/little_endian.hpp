#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"

namespace kalvex::verify::zip {

// Little-endian values at `offset`; callers check the bounds first.
inline std::uint16_t read_u16(ByteView bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t read_u32(ByteView bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(read_u16(bytes, offset)) |
         (static_cast<std::uint32_t>(read_u16(bytes, offset + 2)) << 16);
}

}  // namespace kalvex::verify::zip
