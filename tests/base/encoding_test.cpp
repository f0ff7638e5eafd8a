/*
 * Checks the base helpers that turn bytes into hex and base64 and back, and those that check,
 * count, cut and trim text. Input a decoder refuses gives a result without a value. The base64
 * table is used in both directions: text that decodes must also encode back to itself, which is
 * what makes it canonical.
 */
#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/hex.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace kalvex {
namespace {

TEST(Hex, EncodesLowerAndUpperAndDecodesEitherCase) {
  const Bytes bytes{0x00, 0x9f, 0xab, 0xff};
  EXPECT_EQ(hex::encode(bytes), "009fabff");
  EXPECT_EQ(hex::encode_upper(bytes), "009FABFF");
  EXPECT_EQ(hex::decode("009FabfF"), bytes);
}

TEST(Hex, RefusesOddLengthAndForeignCharacters) {
  for (const char* bad : {"0", "abc", "0g", " 00", "00 "}) {
    EXPECT_FALSE(hex::decode(bad).has_value()) << bad;
  }
}

struct Base64Case {
  std::string_view text;
  std::optional<std::string_view> decoded;  // none: refused
};

TEST(Base64, DecodesOnlyCanonicalStandardText) {
  // In "Zh==" the h stands for 33, binary 100001. Its top two bits finish the byte and the low
  // four must be zero, as they are for g, 32, in "Zg==".
  const Base64Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zh==", std::nullopt},      // trailing bits set
      {"Zm9=", std::nullopt},      // trailing bits set
      {"Zm9v\n", std::nullopt},    // white space
      {"Zm9", std::nullopt},       // length not a multiple of four
      {"Zg=a", std::nullopt},      // padding in the middle
      {"Z===", std::nullopt},      // too much padding
      {"Zm-_", std::nullopt},      // URL-safe alphabet
      {"Zg==Zg==", std::nullopt},  // padding before the end
  };
  for (const auto& c : cases) {
    const auto got = base64::decode(c.text);
    if (c.decoded) {
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(as_text(*got), *c.decoded) << c.text;
      EXPECT_EQ(base64::encode(*got), c.text);
    } else {
      EXPECT_FALSE(got.has_value()) << c.text;
    }
  }
}

TEST(Utf8, ValidatesAndReplacesIllFormedSequences) {
  EXPECT_TRUE(utf8::is_valid("ğüşİöç"));
  EXPECT_FALSE(utf8::is_valid("\xc0\xaf"));          // overlong
  EXPECT_FALSE(utf8::is_valid("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(utf8::is_valid("\xf4\x90\x80\x80"));  // above U+10FFFF
  // The lone byte ff is replaced by U+FFFD, which is ef bf bd in UTF-8.
  EXPECT_EQ(utf8::lossy("a\xffz"), "a\xef\xbf\xbdz");
  // Three bytes but two code points, as ğ takes two bytes. prefix counts the same way and gives
  // the whole text when asked for more.
  EXPECT_EQ(utf8::length("ağ"), 2u);
  EXPECT_EQ(utf8::prefix("ağb", 2), "ağ");
  EXPECT_EQ(utf8::prefix("ağ", 5), "ağ");
}

TEST(Trim, RemovesOnlyTheGivenCharactersAtEitherEnd) {
  EXPECT_EQ(text::trim(" \t\r\n\v\fa b\f\v\n\r\t "), "a b");
  EXPECT_EQ(text::trim(" \t\r\n"), "");
  EXPECT_EQ(text::trim(""), "");
  // kBlanks leaves out the carriage return, so the spaces inside the two returns stay as well.
  EXPECT_EQ(text::trim("\r a \r", text::kBlanks), "\r a \r");
  EXPECT_EQ(text::trim("\t a\t", text::kBlanks), "a");
}

}  // namespace
}  // namespace kalvex
