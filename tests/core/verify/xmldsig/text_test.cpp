/*
 * Checks Base64 as it appears in signature elements: white space may stand anywhere in it, but
 * alphabet and padding must be exact.
 */
#include "core/verify/xmldsig/text.hpp"

#include <gtest/gtest.h>

namespace kalvex::verify::xmldsig {
namespace {

TEST(DecodeB64, IgnoresUnicodeWhiteSpaceAndRequiresCanonicalPadding) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> bytes;
  };
  const Case cases[] = {
      {"YWJj", "abc"},
      {" YW\nJj\t\r\n", "abc"},
      {"YW\xC2\xA0Jj\xE2\x80\xA8\xE3\x80\x80", "abc"},  // NBSP, line separator, ideographic space
      {"YWI=", "ab"},
      {"YWI", std::nullopt},   // padding left out
      {"YWJ=", std::nullopt},  // bits after the last byte
      {"YW*j", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_b64(c.text);
    if (!c.bytes) {
      EXPECT_FALSE(decoded) << c.text;
    } else {
      ASSERT_TRUE(decoded) << c.text;
      EXPECT_EQ(as_text(*decoded), *c.bytes);
    }
  }
  // C2 85 is U+0085, next line, which is white space outside ASCII.
  EXPECT_TRUE(is_whitespace_only(" \n\xC2\x85"));
  EXPECT_FALSE(is_whitespace_only(" x "));
}

}  // namespace
}  // namespace kalvex::verify::xmldsig
