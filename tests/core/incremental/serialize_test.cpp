/*
 * Checks how PDF values are turned into bytes for an appended revision. text_of runs one value
 * through serialize_into and returns the text, which the tests compare in full, while
 * serialize_indirect adds the object frame around the same bytes. Exact spacing is part of the
 * contract, because other tests and the offsets in a file depend on the bytes as written.
 */
#include "core/incremental/serialize.hpp"

#include <gtest/gtest.h>

namespace kalvex::incremental {
namespace {

std::string text_of(const pdf::Value& value) {
  Bytes out;
  serialize_into(value, out);
  return std::string(as_text(out));
}

struct Case {
  pdf::Value value;
  std::string_view bytes;
};

TEST(Serialize, WritesEachValueKindInItsByteForm) {
  pdf::Array array{pdf::Value{std::int64_t{1}}, pdf::Value{pdf::Name{"N"}},
                   pdf::Value{pdf::Ref{7, 2}}};
  // Whole reals lose their decimal point, and tiny ones are written out in full because PDF
  // numbers have no exponent form. In names, the blank, #, / and bytes beyond ASCII become # and
  // two hex digits. The hex string is given its length, since it begins with a NUL.
  const Case cases[] = {
      {pdf::Value{pdf::Null{}}, "null"},
      {pdf::Value{true}, "true"},
      {pdf::Value{std::int64_t{-42}}, "-42"},
      {pdf::Value{3.0f}, "3"},
      {pdf::Value{-2.0f}, "-2"},
      {pdf::Value{0.5f}, "0.5"},
      {pdf::Value{595.276f}, "595.276"},
      {pdf::Value{0.0000001f}, "0.0000001"},
      {pdf::Value{pdf::Name{"A B#"}}, "/A#20B#23"},
      {pdf::Value{pdf::Name{"x/\xe7"}}, "/x#2F#E7"},
      {pdf::Value{pdf::String{"a(b)c\\d", pdf::StringForm::Literal}}, "(a\\(b\\)c\\\\d)"},
      // Line ends are escaped so the string reads back unchanged.
      {pdf::Value{pdf::String{"l1\r\nl2\n", pdf::StringForm::Literal}}, "(l1\\r\\nl2\\n)"},
      {pdf::Value{pdf::String{std::string("\x00\xab", 2), pdf::StringForm::Hex}}, "<00AB>"},
      {pdf::Value{array}, "[1 /N 7 2 R]"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(c.value), c.bytes);
}

TEST(Serialize, DictionariesKeepOrderAndHaveNoSeparators) {
  pdf::Dict dict;
  dict.set("Type", pdf::Value{pdf::Name{"Catalog"}});
  dict.set("Pages", pdf::Value{pdf::Ref{2, 0}});
  // An empty key is a legal name and is written as a bare slash, followed by the blank that comes
  // before the value.
  dict.set("", pdf::Value{std::int64_t{1}});
  dict.set("Lang", pdf::Value{pdf::String{"tr", pdf::StringForm::Literal}});
  EXPECT_EQ(text_of(pdf::Value{dict}), "<</Type /Catalog/Pages 2 0 R/ 1/Lang (tr)>>");
  // Removing moves the last entry into the gap.
  dict.remove("");
  // Setting a key that exists replaces its value in place, so Pages stays second.
  dict.set("Pages", pdf::Value{pdf::Ref{9, 0}});
  EXPECT_EQ(text_of(pdf::Value{dict}), "<</Type /Catalog/Pages 9 0 R/Lang (tr)>>");
  EXPECT_EQ(as_text(serialize_indirect(pdf::Ref{3, 1}, pdf::Value{dict})),
            "3 1 obj\n<</Type /Catalog/Pages 9 0 R/Lang (tr)>>\nendobj\n");
}

}  // namespace
}  // namespace kalvex::incremental
