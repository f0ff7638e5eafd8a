#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.hpp"
#include "platform/zlib/error.hpp"

namespace kalvex::zlib {

// The raw DEFLATE stream (RFC 1951, no zlib or gzip wrapper) at the start of
// `data`, inflated into a buffer that starts at min(limit, `first`) and
// never grows past `limit`. Output beyond `limit` is never produced: the result then
// holds exactly `limit` bytes, so a caller expecting n bytes asks for n + 1 to
// see a longer stream. A broken or cut-off stream is a Data error.
Result<Bytes> inflate_raw(ByteView data, std::size_t limit, std::size_t first = 1 << 20);

// CRC-32 (the ZIP and gzip polynomial) of `data`.
std::uint32_t crc32(ByteView data);

}  // namespace kalvex::zlib
