/*
 * Tests the regex wrapper: a pattern is compiled once and then used to replace or search. Bad
 * patterns, subjects and replacements come back as error values.
 */
#include "platform/regex/regex.hpp"

#include <gtest/gtest.h>

namespace kalvex::regex {
namespace {

TEST(Regex, NamedGroupsCaseInsensitivityAndUnicodeWordBoundaries) {
  // In a replacement, `${name}` inserts a group and `$$` a single dollar sign. The empty pattern
  // matches before, between and after the letters of "ab", hence three dashes.
  const struct {
    std::string_view pattern, subject, replacement, expected;
  } cases[] = {
      {"(?i)\\b(?P<w>home)/", "HOME/x and ahome/y", "[${w}]", "[HOME]x and ahome/y"},
      {"(?<a>\\d+)-(?<b>\\d+)", "1-2 34-56", "${b}-${a}", "2-1 56-34"},
      // Turkish letters are word characters, so there is no boundary after "ş".
      {"\\bx\\b", "şx x", "_", "şx _"},
      {"\\.(?P<e>[a-z]{1,3})\\b", "a.pdfü a.pdf", ".<${e}>", "a.pdfü a.<pdf>"},
      {"a", "bbb", "c", "bbb"},
      {"", "ab", "-", "-a-b-"},
      {"ğ", "ağa ğ", "$$", "a$a $"},
  };
  for (const auto& c : cases) {
    auto re = Regex::compile(c.pattern);
    ASSERT_TRUE(re.has_value()) << c.pattern << ": " << re.error().text;
    EXPECT_EQ(re->replace_all(c.subject, c.replacement), c.expected) << c.pattern;
  }
}

TEST(Regex, LongOutputGrowsTheBuffer) {
  auto re = Regex::compile("a");
  ASSERT_TRUE(re.has_value());
  // Each of the 1000 matches grows from one byte to ten, so the result is ten times as long as the
  // subject.
  EXPECT_EQ(re->replace_all(std::string(1000, 'a'), "bbbbbbbbbb"), std::string(10000, 'b'));
  EXPECT_EQ(re->search("xxa"), true);
  EXPECT_EQ(re->search("xx"), false);
}

TEST(Regex, ErrorsAreValues) {
  auto bad = Regex::compile("(?P<x>a");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, ErrorKind::Compile);
  // The pattern is seven characters long, so offset 7 is its end, where the closing parenthesis is
  // missing.
  EXPECT_NE(bad.error().text.find("offset 7"), std::string::npos) << bad.error().text;

  auto re = Regex::compile("a");
  ASSERT_TRUE(re.has_value());
  // The byte 0xff never occurs in valid UTF-8, so the subject is refused. An unknown group name
  // likewise surfaces on replacing, since the pattern itself compiles.
  EXPECT_FALSE(re->replace_all("a\xff", "b").has_value());
  EXPECT_FALSE(re->replace_all("a", "${missing}").has_value());
}

}  // namespace
}  // namespace kalvex::regex
