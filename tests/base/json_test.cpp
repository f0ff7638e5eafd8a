/*
 * Checks how JSON text is read and how typed values are taken from it. parse accepts repeated keys
 * and lists them beside the value, while parse_strict turns a repeat into an error. Bad syntax and
 * excessive nesting share the kind Syntax, so only the displayed message tells them apart. The
 * getters put the key into their messages.
 */
#include "base/json.hpp"

#include <gtest/gtest.h>

namespace kalvex::json {
namespace {

TEST(Json, ReportsDuplicatedKeysByNameAndDepthKeepingTheLaterValue) {
  // Repeats are listed in the order they are met: the second x, at depth 2, is read before the
  // second a, at depth 1. The outermost object is depth 1.
  const auto parsed = parse(R"({"a":1,"b":{"x":1,"x":2},"a":3})");
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->duplicates.size(), 2u);
  EXPECT_EQ(parsed->duplicates[0].key, "x");
  EXPECT_EQ(parsed->duplicates[0].depth, 2);
  EXPECT_EQ(parsed->duplicates[1].key, "a");
  EXPECT_EQ(parsed->duplicates[1].depth, 1);
  EXPECT_EQ(parsed->value["a"], 3);
  EXPECT_EQ(parsed->value["b"]["x"], 2);

  // The key a stands once in each of two objects, which is no repeat; only k is given twice in the
  // same object.
  const auto strict = parse_strict(R"({"k":{"a":1},"j":{"a":2},"k":0})");
  ASSERT_FALSE(strict.has_value());
  EXPECT_EQ(display(strict.error()), "duplicate key: k");
}

TEST(Json, RefusesTrailingTextButAllowsTrailingWhiteSpace) {
  EXPECT_TRUE(parse("{} \n\t").has_value());
  const auto trailing = parse("{} x");
  ASSERT_FALSE(trailing.has_value());
  EXPECT_EQ(trailing.error().kind, ErrorKind::Syntax);
}

TEST(Json, RefusesNestingDeeperThanTheLimit) {
  // Wraps the number 1 in depth copies of open and close. A pair such as {"a":[ opens two levels
  // per copy, so 200000 copies make 400000 levels.
  const auto nested = [](int depth, std::string_view open, std::string_view close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {nested(kMaxDepth, "[", "]"), true},
      {nested(kMaxDepth, R"({"a":)", "}"), true},
      {nested(kMaxDepth + 1, "[", "]"), false},
      {nested(kMaxDepth + 1, R"({"a":)", "}"), false},
      // Deep enough to overflow the stack of a recursive copy or dump.
      {nested(200000, R"({"a":[)", "]}"), false},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.text);
    // Only the start and the size are printed, since the longest text would flood the log.
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.text.substr(0, 20) << "... " << c.text.size();
    if (!parsed) {
      EXPECT_EQ(parsed.error().kind, ErrorKind::Syntax);
      EXPECT_EQ(display(parsed.error()), "invalid JSON: nested deeper than 128 levels");
    }
  }
}

TEST(Json, TypedAccessNamesTheMissingOrMistypedKey) {
  // The value of big is 2^64 - 1, too large for a signed 64-bit integer, so get_int refuses it
  // although it is a whole number.
  const Value v =
      Value::parse(R"({"s":"t","b":true,"i":-4,"n":null,"o":{},"big":18446744073709551615})");
  EXPECT_EQ(get_string(v, "s").value(), "t");
  EXPECT_EQ(get_bool(v, "b").value(), true);
  EXPECT_EQ(get_int(v, "i").value(), -4);
  EXPECT_EQ(get_optional_string(v, "n").value(), std::nullopt);
  EXPECT_EQ(get_optional_bool(v, "absent").value(), std::nullopt);
  EXPECT_EQ(display(get_string(v, "absent").error()), "missing key: absent");
  // A null counts as missing for a required key, while the optional getter above reads the same
  // null as no value.
  EXPECT_EQ(display(get_string(v, "n").error()), "missing key: n");
  EXPECT_EQ(display(get_bool(v, "s").error()), "key s: expected boolean");
  EXPECT_EQ(display(get_int(v, "big").error()), "key big: expected integer");
  EXPECT_EQ(display(get_array(v, "o").error()), "key o: expected array");
  EXPECT_EQ(display(get_string(Value::array(), "s").error()), "expected a JSON object");
}

}  // namespace
}  // namespace kalvex::json
