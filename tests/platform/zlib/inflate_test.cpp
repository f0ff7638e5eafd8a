/*
 * Checks raw inflation against streams made by zlib itself, including its size limit and its
 * errors, and the CRC-32 function.
 */
#include "platform/zlib/inflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace kalvex::zlib {
namespace {

Bytes raw_deflate(const Bytes& input) {
  z_stream s{};
  // Negative window bits give bare deflate data, without zlib header or checksum.
  EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Room for the worst case lets a single Z_FINISH call complete the stream.
  Bytes out(deflateBound(&s, input.size()));
  s.next_in = const_cast<Bytef*>(input.data());
  s.avail_in = static_cast<uInt>(input.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

TEST(InflateRaw, GivesTheWholeStreamWithinTheLimitAndStopsAtIt) {
  Bytes input(3 << 20);  // beyond the first buffer, so it grows
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i * 7 / 5);
  const Bytes stream = raw_deflate(input);
  const auto whole = inflate_raw(stream, input.size() + 1);
  ASSERT_TRUE(whole.has_value()) << display(whole.error());
  EXPECT_EQ(*whole, input);
  // Reaching the limit is a success that returns the first 1000 bytes, not an error.
  const auto cut = inflate_raw(stream, 1000);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(*cut, Bytes(input.begin(), input.begin() + 1000));
  EXPECT_EQ(inflate_raw(raw_deflate({}), 1)->size(), 0u);
}

TEST(InflateRaw, BrokenAndCutOffStreamsAreDataErrors) {
  const Bytes stream = raw_deflate(Bytes(5000, 0x41));
  const auto cut = inflate_raw(ByteView(stream).first(stream.size() / 2), 10000);
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().kind, ErrorKind::Data);
  EXPECT_EQ(display(cut.error()), "inflate: unexpected end of stream");
  // The low three bits, all set, announce a last block of type 3, which deflate reserves.
  const auto broken = inflate_raw(Bytes{0xFF, 0xFF, 0xFF}, 100);
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(display(broken.error()), "inflate: invalid block type");
  // Even empty content needs a block, so no bytes at all is an error.
  EXPECT_FALSE(inflate_raw({}, 100).has_value());
}

TEST(Crc32, IsTheZipChecksum) {
  // The published check value of CRC-32 for these nine digits.
  EXPECT_EQ(crc32(as_bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32({}), 0u);
}

}  // namespace
}  // namespace kalvex::zlib
