/*
 * Walks the extra-field block of a ZIP header and refuses it if a field is cut short or carries a
 * Unicode name that differs from the stored one. The cursor moves past a field before its id is
 * looked at, so fields with other ids are still checked for length.
 */
#include "core/verify/zip/extra_fields.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/verify/zip/little_endian.hpp"

namespace kalvex::verify::zip {
namespace {

constexpr std::size_t kFieldHeaderSize = 4;
constexpr std::uint16_t kUnicodePath = 0x7075;
// A version byte and the CRC-32 of the stored name come before the name.
constexpr std::size_t kUnicodePathNameStart = 5;
constexpr std::uint8_t kUnicodePathVersion = 1;

std::unexpected<Error> malformed(const std::string& name) {
  return std::unexpected(Error{ErrorKind::Malformed, fmt::format("bozuk ZIP ek alanı: {}", name)});
}

}  // namespace

Result<void> check_extra_fields(ByteView block, ByteView stored_name, const std::string& name) {
  std::size_t p = 0;
  while (p < block.size()) {
    // One to three leftover bytes cannot hold a header and are refused; an empty block never
    // enters the loop and passes.
    if (block.size() - p < kFieldHeaderSize) return malformed(name);
    const std::uint16_t id = read_u16(block, p);
    const std::size_t size = read_u16(block, p + 2);
    p += kFieldHeaderSize;
    // Comparing with the bytes left keeps the subspan below within the block.
    if (size > block.size() - p) return malformed(name);
    const ByteView data = block.subspan(p, size);
    p += size;
    if (id != kUnicodePath) continue;
    if (data.size() < kUnicodePathNameStart || data[0] != kUnicodePathVersion) {
      return malformed(name);
    }
    if (!std::ranges::equal(data.subspan(kUnicodePathNameStart), stored_name)) {
      return std::unexpected(
          Error{ErrorKind::Mismatch,
                fmt::format("ZIP girdisinin Unicode adı kayıtlı adından farklı: {}", name)});
    }
  }
  return {};
}

}  // namespace kalvex::verify::zip
