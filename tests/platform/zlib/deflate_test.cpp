/*
 * Checks that compressed data can be read back by zlib's own uncompress, and that a bad level
 * gives an error value.
 */
#include "platform/zlib/deflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

namespace kalvex::zlib {
namespace {

TEST(Compress, GivesAZlibStreamThatInflatesToTheInput) {
  const Bytes input(10000, 0x41);
  const auto stream = compress(input, 6);
  ASSERT_TRUE(stream.has_value()) << display(stream.error());
  Bytes back(input.size());
  // Goes in as the room available and comes back as the count written, so the comparison below
  // also catches a short result.
  uLongf size = back.size();
  ASSERT_EQ(uncompress(back.data(), &size, stream->data(), stream->size()), Z_OK);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(size)), input);
}

// A refused parameter is an error value, not an out-of-memory exception.
TEST(Compress, RefusesALevelOutsideTheRangeAsAStreamError) {
  const auto stream = compress(Bytes(16, 0x00), 42);
  ASSERT_FALSE(stream.has_value());
  EXPECT_EQ(stream.error().kind, ErrorKind::Stream);
  EXPECT_EQ(display(stream.error()), "deflate: stream error");
}

}  // namespace
}  // namespace kalvex::zlib
