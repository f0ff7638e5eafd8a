/*
 * Checks how the timestamp source argument is read from JSON. The reader takes a pointer and gives
 * a result with two layers: the outer one holds a value or an error text, the inner one is empty
 * when no source was sent. A present source is then either the proxy or a direct authority with
 * its URL and credential flag.
 */
#include "app/commands/timestamp/timestamp_source.hpp"

#include <gtest/gtest.h>

namespace kalvex::testing {
namespace {

using commands::timestamp::deserialize_timestamp_source;
using commands::timestamp::DirectTsa;
using commands::timestamp::KalvexProxy;

TEST(TimestampSource, ReadsBothVariantsAndIgnoresOtherKeys) {
  const json::Value proxy = json::Value::parse(R"({"kind":"kalvex","url":"http://ignored"})");
  const auto read_proxy = deserialize_timestamp_source(&proxy);
  // Both layers are tested before the double dereference, as a successful read may still hold no
  // source.
  ASSERT_TRUE(read_proxy && *read_proxy);
  EXPECT_TRUE(std::holds_alternative<KalvexProxy>(**read_proxy));

  const json::Value plain = json::Value::parse(R"({"kind":"direct","url":" http://t ","x":1})");
  const auto read_plain = deserialize_timestamp_source(&plain);
  ASSERT_TRUE(read_plain && *read_plain);
  const auto& direct = std::get<DirectTsa>(**read_plain);
  // The URL is kept with its spaces, and a missing use_stored_credential reads as false.
  EXPECT_EQ(direct.url, " http://t ");
  EXPECT_FALSE(direct.use_stored_credential);

  const json::Value stored =
      json::Value::parse(R"({"kind":"direct","url":"https://t","use_stored_credential":true})");
  EXPECT_TRUE(std::get<DirectTsa>(**deserialize_timestamp_source(&stored)).use_stored_credential);
}

TEST(TimestampSource, MissingAndNullAreAnAbsentSource) {
  const json::Value null_value = nullptr;
  // A null pointer stands for a missing argument and must give the same empty success as a JSON
  // null, not an error.
  EXPECT_EQ(deserialize_timestamp_source(nullptr), std::nullopt);
  EXPECT_EQ(deserialize_timestamp_source(&null_value), std::nullopt);
}

// The outer type is checked first, then kind, then the fields of that kind. So "{}" complains
// about kind and not url, and "direct" alone gets as far as the missing url. A string "yes" is not
// converted to a boolean.
TEST(TimestampSource, RefusesOtherFormsWithTheReadersTexts) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"true", "invalid type: boolean `true`, expected internally tagged enum TimestampSource"},
      {"3", "invalid type: integer `3`, expected internally tagged enum TimestampSource"},
      {R"("kalvex")",
       "invalid type: string \"kalvex\", expected internally tagged enum TimestampSource"},
      {"{}", "missing field `kind`"},
      {R"({"kind":"tsa"})", "unknown variant `tsa`, expected `kalvex` or `direct`"},
      {R"({"kind":"direct"})", "missing field `url`"},
      {R"({"kind":"direct","url":5})", "invalid type: integer `5`, expected a string"},
      {R"({"kind":"direct","url":"u","use_stored_credential":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    const json::Value value = json::Value::parse(c.json);
    const auto read = deserialize_timestamp_source(&value);
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace kalvex::testing
