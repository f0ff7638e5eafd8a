#include "tests/support/inflating_stream.hpp"

#include <zlib.h>

#include <stdexcept>

namespace kalvex::testing {
namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// Raw deflate of one mebibyte of zeros, ending in a full flush: byte
// aligned and referring to nothing before it, so copies can follow it.
Bytes deflated_mebibyte() {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  Bytes zeros(kMebibyte, 0);
  // Zeros deflate to about a kilobyte; room left over shows it all came out.
  Bytes out(std::size_t{64} << 10);
  z.next_in = zeros.data();
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FULL_FLUSH);
  const bool whole = rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  out.erase(out.begin() + (z.next_out - out.data()), out.end());
  deflateEnd(&z);
  if (!whole) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace

Bytes zlib_of_zeros(std::size_t mebibytes) {
  const Bytes chunk = deflated_mebibyte();
  Bytes out = {0x78, 0xDA};
  out.reserve(2 + chunk.size() * mebibytes + 6);
  for (std::size_t i = 0; i < mebibytes; ++i) out.insert(out.end(), chunk.begin(), chunk.end());
  // An empty final block with fixed codes, then Adler-32 of the zeros: the
  // sum stays 1 and the running total is the length.
  out.insert(out.end(), {0x03, 0x00});
  const std::uint32_t adler = static_cast<std::uint32_t>((mebibytes * kMebibyte) % 65521) << 16 | 1;
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return out;
}

}  // namespace kalvex::testing
