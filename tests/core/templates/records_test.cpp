/*
 * Checks how template and person records are read from JSON values and written back. Each test
 * parses text, passes the value to template_from_value or person_from_value, and compares the
 * writers' output or the error message exactly. Together they fix the stored format: defaults that
 * are filled in, optionals that are left out, unknown keys that survive, and member order.
 */
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/json_canonical.hpp"
#include "core/templates/model.hpp"
#include "core/templates/person.hpp"

namespace kalvex::templates {
namespace {

// The text must be valid JSON, since the errors under test come from the record reader and not
// from the parser.
RecordResult<Template> read_template(std::string_view text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed) << text;
  return template_from_value(parsed->value);
}

RecordResult<Person> read_person(std::string_view text) {
  return person_from_value(json::parse(text)->value);
}

// Holds just the keys a slot requires; color and appearance come from defaults.
constexpr std::string_view kSlot =
    R"({"slot_id":"s1","role_name":"Onay","page":0,"rect_fraction":{"x":0.1,"y":0.2,"w":0.3,"h":0.1}})";

TEST(TemplateRecord, AMinimalFileGainsItsDefaultsAndOmitsAbsentOptionals) {
  const auto t = read_template(R"({"id":"t1","name":"Ad"})");
  ASSERT_TRUE(t) << t.error().message;
  // Defaults are written out in full, even empty lists and dates, whereas the absent source_ref
  // and default_level do not appear.
  EXPECT_EQ(template_to_compact(*t),
            R"({"schema_version":1,"kind":"kalvex.template","id":"t1","name":"Ad","pages":[],)"
            R"("slots":[],"created_at":"","updated_at":""})");
}

// The template, source_ref, pages and slots keep their unknown keys, but rect_fraction and
// appearance do not: their "dropped" members vanish. Byte order puts capitals first, so Alpha
// precedes zeta. The page width 595 comes back as 595.0 because it is a floating-point field,
// while numbers inside unknown members stay as read.
TEST(TemplateRecord, KeepsUnknownKeysOfEachObjectAfterItsKnownOnesInByteOrder) {
  const std::string text =
      R"({"zeta":{"n":[1,2.5]},"id":"t1","name":"Ad","Alpha":null,)"
      R"("source_ref":{"sha256":"ab","extra":7,"file_name":"a.pdf"},)"
      R"("pages":[{"page":0,"w":595,"h":841.89,"note":"p","rotate":90}],)"
      R"("slots":[{"slot_id":"s1","role_name":"Onay","page":0,"x-slot":true,)"
      R"("rect_fraction":{"x":0.1,"y":0.2,"w":0.3,"h":0.1,"dropped":1},)"
      R"("appearance":{"text_lines":[],"layout":"image-top","image_ratio":30,"border":false,"dropped":1}}]})";
  const auto t = read_template(text);
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(
      template_to_compact(*t),
      R"({"schema_version":1,"kind":"kalvex.template","id":"t1","name":"Ad",)"
      R"("source_ref":{"file_name":"a.pdf","sha256":"ab","extra":7},)"
      R"("pages":[{"page":0,"w":595.0,"h":841.89,"rotate":90,"llx":0.0,"lly":0.0,"note":"p"}],)"
      R"("slots":[{"slot_id":"s1","role_name":"Onay","page":0,)"
      R"("rect_fraction":{"x":0.1,"y":0.2,"w":0.3,"h":0.1},)"
      R"("appearance":{"text_lines":[],"layout":"image-top","image_ratio":30,"border":false,)"
      R"("show_emblem":true,"show_legal_note":true},"color":"#1a73e8","x-slot":true}],)"
      R"("created_at":"","updated_at":"","Alpha":null,"zeta":{"n":[1,2.5]}})");
}

TEST(TemplateRecord, TheThreeWritersAgreeOnMembersAndDifferInOrderAndLayout) {
  const auto t = read_template(std::string(R"({"id":"t1","name":"Ad","b":7,"slots":[)") +
                               std::string(kSlot) + "]}");
  ASSERT_TRUE(t);
  const std::string pretty = template_to_pretty(*t);
  EXPECT_TRUE(
      pretty.starts_with("{\n  \"schema_version\": 1,\n  \"kind\": \"kalvex.template\",\n"));
  EXPECT_NE(pretty.find("\"pages\": [],\n"), std::string::npos);
  // The unknown key b comes after the last known member, and the text ends without a newline.
  EXPECT_TRUE(pretty.ends_with("  \"updated_at\": \"\",\n  \"b\": 7\n}"));
  const std::string compact = template_to_compact(*t);
  // The value form prints its keys in byte order at every level.
  const std::string value_text = template_to_value(*t).dump();
  // In byte order created_at sorts before id, while the compact writer puts id first. The two
  // checks on compact and value_text would clash if both forms shared one order.
  EXPECT_LT(value_text.find("\"created_at\""), value_text.find("\"id\""));
  EXPECT_LT(value_text.find("\"slots\""), value_text.find("\"updated_at\""));
  EXPECT_LT(compact.find("\"id\""), compact.find("\"created_at\""));
  // Comparing parsed values ignores layout and key order, so this holds as long as the writers
  // emit the same members with the same values.
  EXPECT_TRUE(json::same_value(json::parse(pretty)->value, template_to_value(*t)));
  EXPECT_TRUE(json::same_value(json::parse(compact)->value, template_to_value(*t)));
}

// For an optional member null means absent, and it is not written back. A required member such as
// name treats null as a type error instead.
TEST(TemplateRecord, NullOptionalsReadAsAbsentAndSlotsTakeDefaults) {
  const auto t = read_template(
      std::string(R"({"id":"t1","name":"Ad","source_ref":null,"default_level":null,"slots":[)") +
      R"({"slot_id":"s1","role_name":"Onay","page":0,"person_ref":null,)"
      R"("rect_fraction":{"x":0.1,"y":0.2,"w":0.3,"h":0.1}}]})");
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_FALSE(t->source_ref);
  EXPECT_FALSE(t->default_level);
  EXPECT_FALSE(t->slots[0].person_ref);
  EXPECT_EQ(t->slots[0].color, "#1a73e8");
  EXPECT_EQ(t->slots[0].appearance, appearance::AppearancePolicy{});
  EXPECT_EQ(template_to_compact(*t).find("person_ref"), std::string::npos);
}

// Messages are compared whole. The u32 rows try -1, 1.5 and 4294967296, which is one more than the
// largest 32-bit value; the fraction is reported as a wrong type, the other two as wrong values.
// Faults inside slots or pages are named by field only, without the index of the entry.
TEST(TemplateRecord, RefusesMissingRequiredKeysAndWrongTypesWithTheReadersMessage) {
  const struct {
    std::string text;
    std::string_view message;
  } cases[] = {
      {R"({"name":"Ad"})", "missing field `id`"},
      {R"({"id":"t","name":"Ad","slots":[{"slot_id":"s","role_name":"r","rect_fraction":{"x":0,"y":0,"w":1,"h":1}}]})",
       "missing field `page`"},
      {R"({"id":"t","name":"Ad","slots":[{"slot_id":"s","role_name":"r","page":0}]})",
       "missing field `rect_fraction`"},
      {R"({"id":"t","name":"Ad","slots":[{"role_name":"r","page":0,"rect_fraction":{"x":0,"y":0,"w":1,"h":1}}]})",
       "missing field `slot_id`"},
      {R"({"id":"t","name":"Ad","pages":[{"page":0,"w":1}]})", "missing field `h`"},
      {R"({"id":"t","name":"Ad","schema_version":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"id":"t","name":"Ad","schema_version":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"id":"t","name":"Ad","schema_version":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"id":7,"name":"Ad"})", "invalid type: integer `7`, expected a string"},
      {R"({"id":"t","name":null})", "invalid type: null, expected a string"},
      {R"({"id":"t","name":"Ad","pages":{}})", "invalid type: map, expected a sequence"},
      {R"(["t"])", "invalid type: sequence, expected struct Template"},
  };
  for (const auto& c : cases) {
    const auto t = read_template(c.text);
    // Stops before error() is read, which is valid only when reading failed.
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error().message, c.message) << c.text;
  }
}

// A newer version number is neither refused nor reset to 1, so rewriting a record does not lower
// the version it states.
TEST(TemplateRecord, AHigherSchemaVersionIsKeptAsStated) {
  const auto t = read_template(R"({"schema_version":7,"id":"t1","name":"Ad"})");
  ASSERT_TRUE(t);
  EXPECT_TRUE(template_to_compact(*t).starts_with(R"({"schema_version":7,)"));
}

TEST(PersonRecord, ReadsDefaultsKeepsUnknownKeysAndNamesMissingFields) {
  // z is unknown to the record and must reappear after updated_at. Both role_id and role_name are
  // required; everything else takes a default, including the complete appearance.
  const auto p = read_person(R"({"role_id":"p1","role_name":"Müdür","z":1})");
  ASSERT_TRUE(p) << p.error().message;
  EXPECT_EQ(person_to_compact(*p),
            R"({"schema_version":1,"kind":"kalvex.person","role_id":"p1","role_name":"Müdür",)"
            R"("appearance":{"text_lines":[],"layout":"image-left","image_ratio":40,"border":true,)"
            R"("show_emblem":true,"show_legal_note":true},"default_color":"#1a73e8",)"
            R"("created_at":"","updated_at":"","z":1})");
  EXPECT_EQ(read_person(R"({"role_id":"p1"})").error().message, "missing field `role_name`");
  EXPECT_EQ(read_person(R"({"role_name":"x"})").error().message, "missing field `role_id`");
}

}  // namespace
}  // namespace kalvex::templates
