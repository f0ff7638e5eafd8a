/*
 * Checks the JSON form of an appearance policy in both directions. Policies are read from raw text
 * or from an already parsed value, and written compactly or indented. The cases pin the exact
 * bytes written, so a change in member order, defaults or escaping shows up here. Refusals are
 * compared by kind and by full message, and the two ways of reading are shown to differ on
 * duplicated keys.
 */
#include "core/appearance/policy_json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kalvex::appearance {
namespace {

// Holds just the members that have no default. The two show members are left out on purpose, so
// whatever is read from this text must come back with both of them true.
constexpr std::string_view kMinimal =
    R"({"text_lines":[],"layout":"image-left","image_ratio":40,"border":true})";

// The error is only touched when the check fails, since the message after EXPECT_TRUE is evaluated
// on failure alone. A refused text marks the test as failed and yields a default policy, so the
// caller carries on instead of reading an absent value.
AppearancePolicy read(std::string_view text) {
  auto policy = policy_from_text(text);
  EXPECT_TRUE(policy) << display(policy.error());
  return policy.value_or(AppearancePolicy{});
}

TEST(PolicyJson, WritesMembersInFieldOrderAndLeavesOutAbsentOptionals) {
  const AppearancePolicy minimal = read(kMinimal);
  EXPECT_EQ(policy_to_compact(minimal),
            R"({"text_lines":[],"layout":"image-left","image_ratio":40,"border":true,)"
            R"("show_emblem":true,"show_legal_note":true})");

  AppearancePolicy full;
  full.title = "İmza \"1\"";
  full.heading = "{signer_name}";
  // The first line has a custom value although its source is the certificate, and it must still be
  // written. The second has none, so its member is left out entirely instead of being written as
  // null.
  full.text_lines = {{"name", TextSource::FromCert, "kopya", true},
                     {"not", TextSource::Custom, std::nullopt, false}};
  full.layout = Layout::ImageBottom;
  full.image_ref = "/logos/a.png";
  full.image_ratio = 5;
  full.border = false;
  full.show_emblem = false;
  // Zero is a present value and differs from an absent size: it has to appear as "font_pt":0 and
  // survive the round trip.
  full.font_pt = 0;
  full.show_legal_note = false;
  const std::string compact = policy_to_compact(full);
  EXPECT_EQ(compact,
            R"({"title":"İmza \"1\"","heading":"{signer_name}","text_lines":[)"
            R"({"key":"name","source":"from-cert","custom_value":"kopya","enabled":true},)"
            R"({"key":"not","source":"custom","enabled":false}],"layout":"image-bottom",)"
            R"("image_ref":"/logos/a.png","image_ratio":5,"border":false,"show_emblem":false,)"
            R"("font_pt":0,"show_legal_note":false})");
  // The same policy goes back through both ways of reading, so a member that one of them loses or
  // alters breaks the equality.
  EXPECT_EQ(read(compact), full);
  auto from_value = policy_from_value(policy_to_value(full));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(*from_value, full);
}

TEST(PolicyJson, IndentedFormNestsUnderTheEnclosingLevel) {
  AppearancePolicy policy = read(kMinimal);
  // Each level is two spaces wide. At level 2 the members sit one level deeper, at 6 spaces, and
  // the closing brace returns to 4. The opening brace has no indent because it continues a line
  // the caller has already begun. An empty list stays on one line as [].
  EXPECT_EQ(policy_to_indented(policy, 2),
            "{\n"
            "      \"text_lines\": [],\n"
            "      \"layout\": \"image-left\",\n"
            "      \"image_ratio\": 40,\n"
            "      \"border\": true,\n"
            "      \"show_emblem\": true,\n"
            "      \"show_legal_note\": true\n"
            "    }");
  policy.text_lines = {{"date", TextSource::FromCert, std::nullopt, true}};
  EXPECT_TRUE(
      policy_to_indented(policy, 0).starts_with("{\n"
                                                "  \"text_lines\": [\n"
                                                "    {\n"
                                                "      \"key\": \"date\",\n"
                                                "      \"source\": \"from-cert\",\n"
                                                "      \"enabled\": true\n"
                                                "    }\n"
                                                "  ],\n"
                                                "  \"layout\": \"image-left\",\n"));
}

TEST(PolicyJson, ReadsDefaultsNullsEnumMapsAndDropsUnknownMembers) {
  struct Case {
    std::string_view text;
    std::string_view written;  // compact form after reading
  };
  // Each expected text is the compact form, so the input's member order does not matter: the last
  // case gives its layout first and still gets text_lines first.
  const Case cases[] = {
      // null optionals read as absent and are left out
      {R"({"title":null,"font_pt":null,"text_lines":[{"key":"k","source":"custom",)"
       R"("custom_value":null,"enabled":true}],"layout":"image-left","image_ratio":40,"border":true})",
       R"({"text_lines":[{"key":"k","source":"custom","enabled":true}],"layout":"image-left",)"
       R"("image_ratio":40,"border":true,"show_emblem":true,"show_legal_note":true})"},
      // a present false stays false; an unknown member is dropped
      {R"({"colour":"#fff","show_emblem":false,"show_legal_note":false,"text_lines":[],)"
       R"("layout":"image-right","image_ratio":90,"border":false})",
       R"({"text_lines":[],"layout":"image-right","image_ratio":90,"border":false,)"
       R"("show_emblem":false,"show_legal_note":false})"},
      // an enum as a single-key map with null; ratio kept unclamped; extra line members dropped
      {R"({"layout":{"image-top":null},"image_ratio":5,"border":true,"text_lines":[)"
       R"({"enabled":false,"x":1,"source":{"from-cert":null},"key":"","custom_value":"v"}]})",
       R"({"text_lines":[{"key":"","source":"from-cert","custom_value":"v","enabled":false}],)"
       R"("layout":"image-top","image_ratio":5,"border":true,"show_emblem":true,"show_legal_note":true})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy_to_compact(read(c.text)), c.written) << c.text;
  }
}

// When several members are missing, one is reported: the first case lacks both text_lines and
// layout and names text_lines, and the second line object lacks key and enabled and names key.
// Errors inside a line end with its zero-based position, such as text_lines[1] for the second
// line. A whole number outside 0 to 255 is an invalid value, but 4.5 is an invalid type. A null is
// refused for show_emblem, even though leaving that member out is allowed.
TEST(PolicyJson, RefusesMalformedPoliciesWithTheReadersError) {
  struct Case {
    std::string_view text;
    PolicyErrorKind kind;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"image_ratio":1,"border":true})", PolicyErrorKind::MissingField,
       "missing field `text_lines`"},
      {R"({"text_lines":[{"source":"custom"}],"layout":"image-left","image_ratio":1,"border":true})",
       PolicyErrorKind::MissingField, "missing field `key` at text_lines[0]"},
      {R"({"text_lines":[],"layout":"left","image_ratio":1,"border":true})",
       PolicyErrorKind::UnknownVariant,
       "unknown variant `left`, expected one of `image-left`, `image-right`, `image-top`, "
       "`image-bottom`"},
      {R"({"text_lines":[{"key":"a","source":"cert","enabled":true}],"layout":"image-left",)"
       R"("image_ratio":1,"border":true})",
       PolicyErrorKind::UnknownVariant,
       "unknown variant `cert`, expected one of `from-cert`, `custom` at text_lines[0]"},
      {R"({"text_lines":[],"layout":{},"image_ratio":1,"border":true})",
       PolicyErrorKind::InvalidValue, "invalid value: map, expected a map with a single key"},
      {R"({"text_lines":[],"layout":{"image-top":null,"image-left":null},"image_ratio":1,"border":true})",
       PolicyErrorKind::InvalidValue, "invalid value: map, expected a map with a single key"},
      {R"({"text_lines":[],"layout":3,"image_ratio":1,"border":true})",
       PolicyErrorKind::InvalidType, "invalid type: integer, expected a string or a map"},
      {R"({"text_lines":[],"layout":"image-left","image_ratio":256,"border":true})",
       PolicyErrorKind::InvalidValue,
       "invalid value: integer `256`, expected an integer from 0 to 255"},
      {R"({"text_lines":[],"layout":"image-left","image_ratio":-1,"border":true})",
       PolicyErrorKind::InvalidValue,
       "invalid value: integer `-1`, expected an integer from 0 to 255"},
      {R"({"text_lines":[],"layout":"image-left","image_ratio":4.5,"border":true})",
       PolicyErrorKind::InvalidType,
       "invalid type: floating point, expected an integer from 0 to 255"},
      {R"({"text_lines":[],"layout":"image-left","image_ratio":1,"border":"yes"})",
       PolicyErrorKind::InvalidType, "invalid type: string, expected a boolean"},
      {R"({"text_lines":[],"layout":"image-left","image_ratio":1,"border":true,"show_emblem":null})",
       PolicyErrorKind::InvalidType, "invalid type: null, expected a boolean"},
      {R"({"text_lines":[],"layout":"image-left","layout":"image-top","image_ratio":1,"border":true})",
       PolicyErrorKind::DuplicateField, "duplicate field `layout`"},
      {R"({"text_lines":[{"key":"a","source":"custom","enabled":true},)"
       R"({"key":"a","key":"b","source":"custom","enabled":true}],"layout":"image-left",)"
       R"("image_ratio":1,"border":true})",
       PolicyErrorKind::DuplicateField, "duplicate field `key` at text_lines[1]"},
      {R"([])", PolicyErrorKind::InvalidType,
       "invalid type: sequence, expected struct AppearancePolicy"},
  };
  for (const Case& c : cases) {
    const auto policy = policy_from_text(c.text);
    // This has to stop the test, because asking a successful result for its error is undefined.
    ASSERT_FALSE(policy) << c.text;
    EXPECT_EQ(policy.error().kind, c.kind) << c.text;
    EXPECT_EQ(display(policy.error()), c.message) << c.text;
  }
}

// Duplicates can only be refused while the raw text is being read. Once the text is parsed, the
// earlier layout is gone, so policy_from_value sees image-top alone and succeeds, whereas
// policy_from_text refuses the same kind of input with a duplicate field error.
TEST(PolicyJson, ParsedValueKeepsTheLastOfADuplicatedKeyAndSkipsUnknownDuplicates) {
  // A parsed value holds one member per key, the parser's choice.
  const auto parsed = json::parse(
      R"({"text_lines":[],"layout":"image-left","layout":"image-top","image_ratio":1,"border":true})");
  ASSERT_TRUE(parsed);
  const auto policy = policy_from_value(parsed->value);
  ASSERT_TRUE(policy);
  EXPECT_EQ(policy->layout, Layout::ImageTop);
  // Raw text: duplicates inside members that are not fields are no error.
  EXPECT_TRUE(
      policy_from_text(R"({"extra":{"key":1,"key":2},"text_lines":[],"layout":"image-left",)"
                       R"("image_ratio":1,"border":true})"));
}

}  // namespace
}  // namespace kalvex::appearance
