#include "platform/brotli/decompress.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace kalvex::brotli {
namespace {

// "hello hello hello\n" as one Brotli stream (quality 11).
constexpr std::string_view kHelloStream =
    "\x8b\x08\x80\x68\x65\x6c\x6c\x6f\x20\x68\x65\x6c\x6c\x6f\x20\x68\x65\x6c\x6c\x6f\x0a\x03";

ByteView stream_bytes(std::string_view text) { return as_bytes(text); }

TEST(BrotliDecompress, DecodesAStreamAndRefusesDamagedOrOversizedOnes) {
  const auto plain = decompress(stream_bytes(kHelloStream), 1024);
  ASSERT_TRUE(plain) << display(plain.error());
  EXPECT_EQ(as_text(*plain), "hello hello hello\n");

  struct Case {
    std::string_view name;
    std::string_view stream;
    std::size_t cap;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"cut short", kHelloStream.substr(0, 8), 1024, ErrorKind::Corrupt},
      {"not brotli", "\xff\xff\xff\xff", 1024, ErrorKind::Corrupt},
      {"trailing bytes",
       "\x8b\x08\x80\x68\x65\x6c\x6c\x6f\x20\x68\x65\x6c\x6c\x6f\x20\x68\x65\x6c\x6c\x6f\x0a\x03!",
       1024, ErrorKind::Corrupt},
      {"over the cap", kHelloStream, 17, ErrorKind::TooLarge},
  };
  for (const auto& c : cases) {
    const auto result = decompress(stream_bytes(c.stream), c.cap);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, c.kind) << c.name;
  }
}

}  // namespace
}  // namespace kalvex::brotli
