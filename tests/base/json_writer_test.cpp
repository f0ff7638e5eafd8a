/*
 * Checks the writing side of JSON: number text, canonical text, value comparison and the emitter,
 * plus the positions the parser gives for repeated keys. One rule runs through the cases: a
 * floating-point number keeps a fraction or an exponent in its text, so it reads back as a float
 * and not as an integer. Canonical text sorts object keys, whereas the emitter keeps the order of
 * its key calls. Most inputs go through parse first, so these tests also depend on the reader.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>

#include "base/json.hpp"
#include "base/json_canonical.hpp"
#include "base/json_emitter.hpp"
#include "base/json_number.hpp"

namespace kalvex::json {
namespace {

// The cases sit on both sides of each switch of form: 0.00001 is still fixed but 1e-6 has an
// exponent, and 9999999999999998.0 is fixed but 1e16 is not. A whole number in fixed form gets
// ".0".
TEST(FormatDouble, WritesShortestDigitsInFixedOrExponentForm) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {595, "595.0"},
      {0.25, "0.25"},
      {0.00001, "0.00001"},
      {1000000000000000.0, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-12.5, "-12.5"},
      {0.1, "0.1"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {-2.5e-6, "-2.5e-6"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_double(c.value), c.text) << c.text;
}

TEST(FormatDouble, EveryFiniteBitPatternReadsBackToTheSameBits) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 random(20261219);
  for (int i = 0; i < 200000; ++i) {
    const double value = std::bit_cast<double>(random());
    // Random bits can also form an infinity or a NaN, which JSON has no number for.
    if (!std::isfinite(value)) continue;
    const std::string text = format_double(value);
    // Comparing bits rather than values also tells -0.0 from 0.0, which compare equal as doubles.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)),
              std::bit_cast<std::uint64_t>(value))
        << text;
    // The JSON reader reads it back as a floating-point number too.
    ASSERT_TRUE(Value::parse(text).is_number_float()) << text;
  }
}

// Keys sort by their UTF-8 bytes: é begins with c3 and so follows z, which is 7a. In the number
// row 1e2 becomes 100.0, still a float, while 7 and 7.0 stay distinct.
TEST(CanonicalText, SortsKeysByBytesEscapesOnlyWhatJsonNeedsAndKeepsNumberKinds) {
  const struct {
    std::string_view input;
    std::string_view canonical;
  } cases[] = {
      {R"({"b":1,"A":2,"a":3})", R"({"A":2,"a":3,"b":1})"},
      {R"({"ab":1,"a":2,"é":3,"z":4})", R"({"a":2,"ab":1,"z":4,"é":3})"},
      {"[\"\\t\\n\\u0001\\b\\f\\r\\\"\\\\\"]", "[\"\\t\\n\\u0001\\b\\f\\r\\\"\\\\\"]"},
      {"[\"\\u001f\\u007f/\\u00e9\"]", "[\"\\u001f\x7f/\xc3\xa9\"]"},
      {"[7, 7.0, -7, 1e2, 18446744073709551615, -9223372036854775808, 1.5e-7]",
       "[7,7.0,-7,100.0,18446744073709551615,-9223372036854775808,1.5e-7]"},
      {" { \"x\" : [ { } , [ ] , null , true , false ] } ", R"({"x":[{},[],null,true,false]})"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.input);
    ASSERT_TRUE(parsed) << c.input;
    EXPECT_EQ(canonical_text(parsed->value), c.canonical) << c.input;
  }
}

TEST(SameValue, AnIntegerNeverEqualsAFloatAndMemberOrderDoesNotCount) {
  // The lambda returns the value itself, not a reference, so it outlives the temporary parse
  // result.
  const auto value = [](std::string_view text) { return parse(text)->value; };
  EXPECT_TRUE(same_value(value(R"({"a":1,"b":[2.5,"x"]})"), value(R"({"b":[2.5,"x"],"a":1})")));
  EXPECT_FALSE(same_value(value("[1]"), value("[1.0]")));
  EXPECT_FALSE(same_value(value("[1]"), value("[1,1]")));
  EXPECT_TRUE(same_value(value("[-3]"), value("[-3]")));
  EXPECT_FALSE(same_value(value(R"({"a":null})"), value(R"({"a":false})")));
}

TEST(Emitter, WritesMembersInGivenOrderInBothStyles) {
  const auto write = [](Emitter::Style style) {
    Emitter out(style);
    out.begin_object();
    out.key("z");
    // An integer argument is still written as a double, here 595.0.
    out.number(595);
    out.key("a");
    out.begin_array();
    out.end_array();
    out.key("kept");
    // The parsed object comes out with a before b although its text has b first; only keys given
    // through key keep their order of call.
    out.value(parse(R"({"b":{},"a":[1e16,"s/\u0001"]})")->value);
    out.end_object();
    return out.take();
  };
  EXPECT_EQ(write(Emitter::Style::Compact),
            R"({"z":595.0,"a":[],"kept":{"a":[1e+16,"s/\u0001"],"b":{}}})");
  EXPECT_EQ(write(Emitter::Style::Indented),
            "{\n  \"z\": 595.0,\n  \"a\": [],\n  \"kept\": {\n    \"a\": [\n      1e+16,\n"
            "      \"s/\\u0001\"\n    ],\n    \"b\": {}\n  }\n}");
}

TEST(Json, ReportsARepeatedKeyWithTheObjectItStandsInAndWhereItEnds) {
  const auto parsed = parse("{\"t\": {\"s\": [{}, {\"k\": 1,\n  \"k\": 2}]},\n \"t\": 0}");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->duplicates.size(), 2u);
  const DuplicateKey& inner = parsed->duplicates[0];
  EXPECT_EQ(inner.key, "k");
  // The path mixes member names and array indexes: the repeat is in the second element of s, index
  // 1, after the empty object.
  EXPECT_EQ(inner.object_path,
            (std::vector<PathStep>{std::string("t"), std::string("s"), std::size_t{1}}));
  EXPECT_EQ(inner.line, 2u);
  EXPECT_EQ(inner.column, 5u);
  const DuplicateKey& outer = parsed->duplicates[1];
  EXPECT_TRUE(outer.object_path.empty());
  EXPECT_EQ(outer.line, 3u);
  EXPECT_EQ(outer.column, 4u);
}

}  // namespace
}  // namespace kalvex::json
