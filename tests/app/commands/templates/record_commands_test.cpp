/*
 * Drives the save, get, list and delete commands for templates and persons and compares their JSON
 * answers and error texts with what lies in the data directory. Arguments are parsed from JSON by
 * the same readers that report missing fields, then handed to the commands. Some tests write
 * record files by hand, to reach states that a save would not produce.
 */
#include "app/commands/templates/record_commands.hpp"

#include "tests/app/commands/templates/command_fixture.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/unprivileged_user.hpp"

namespace kalvex::commands::templates {
namespace {

namespace core = kalvex::templates;

// Dereferences the reader's result unchecked, so the text must be a valid template.
core::Template template_arg(std::string_view text) {
  return *read_template_argument(json::parse(text)->value);
}

TEST_F(CommandTest, SaveGivesANewRecordItsIdAndTimesAndLaterSavesOnlyTheUpdateTime) {
  // An empty id asks for a new one. The member z is unknown to the record, yet has to come back in
  // the answer.
  const json::Value first = ok(template_save(template_arg(R"({"id":"","name":"Ad","z":1})")));
  const std::string id = first["id"];
  EXPECT_EQ(id.size(), 26u);
  EXPECT_EQ(first["created_at"], first["updated_at"]);
  EXPECT_TRUE(first["created_at"].get<std::string>().ends_with("+03:00"));
  EXPECT_EQ(first["z"], 1);

  const json::Value second = ok(template_save(template_arg(first.dump())));
  EXPECT_EQ(second["id"], id);
  EXPECT_EQ(second["created_at"], first["created_at"]);
  // The two saves follow each other at once, so the time text must be finer than the gap between
  // them.
  EXPECT_NE(second["updated_at"], first["updated_at"]);
  EXPECT_EQ(ok(template_get(id)), second);
  EXPECT_EQ(ok(template_list()).size(), 1u);
}

// The answer echoes kind "other" and the custom value, but a later get shows the stored form: the
// kind is set right, and custom_value is gone from a line whose source is from-cert.
TEST_F(CommandTest, TheAnswerOfASaveIsTheRecordAsSentWhileTheFileIsCleaned) {
  const auto person = read_person_argument(
      json::parse(
          R"({"role_id":"p1","role_name":"Müdür","kind":"other","appearance":{"text_lines":[)"
          R"({"key":"name","source":"from-cert","custom_value":"Ayşe","enabled":true}],)"
          R"("layout":"image-left","image_ratio":40,"border":true}})")
          ->value);
  ASSERT_TRUE(person);
  const json::Value saved = ok(person_save(*person));
  EXPECT_EQ(saved["kind"], "other");
  EXPECT_EQ(saved["appearance"]["text_lines"][0]["custom_value"], "Ayşe");
  const json::Value loaded = ok(person_get("p1"));
  EXPECT_EQ(loaded["kind"], "kalvex.person");
  EXPECT_FALSE(loaded["appearance"]["text_lines"][0].contains("custom_value"));
}

TEST_F(CommandTest, RecordCommandsAnswerTheStoresTurkishTexts) {
  // A single space is not an empty id: no id is generated and the save is refused.
  EXPECT_EQ(err(template_save(template_arg(R"({"id":" ","name":"Ad"})"))),
            "geçersiz kayıt kimliği:  ");
  EXPECT_EQ(err(template_get("../x")), "geçersiz kayıt kimliği: ../x");
  EXPECT_EQ(err(template_get("yok")), "kayıt bulunamadı: yok");
  EXPECT_EQ(err(person_delete("a/b")), "geçersiz kayıt kimliği: a/b");
  // Failed commands must not create the data directory.
  EXPECT_FALSE(std::filesystem::exists(data()));

  write_text(data() / "templates" / "p.json", R"({"kind":"kalvex.person","id":"p","name":"P"})");
  EXPECT_EQ(err(template_get("p")),
            "beklenen kayıt türü 'kalvex.template', bulunan 'kalvex.person'");
  // Delete does not look at the kind, so a file that get refuses can still be removed.
  EXPECT_EQ(ok(template_delete("p")), nullptr);
  EXPECT_EQ(err(template_delete("p")), "kayıt bulunamadı: p");
  EXPECT_EQ(read_person_argument(json::parse(R"({"role_id":"p"})")->value).error(),
            "missing field `role_name`");
}

TEST_F(CommandTest, ListAnswersTheReadableRecordsAndWarnsOfTheOthers) {
  EXPECT_EQ(*template_list(), "[]");
  // Of four files one is listed. Broken b.json gives the single warning; the dot file and the
  // upper-case extension are passed over silently.
  write_text(data() / "templates" / "a.json", R"({"id":"a","name":"A"})");
  write_text(data() / "templates" / "b.json", "{");
  write_text(data() / "templates" / ".c.json", R"({"id":"c","name":"C"})");
  write_text(data() / "templates" / "d.JSON", R"({"id":"d","name":"D"})");
  testing::CapturedLog log(log::Level::Warn);
  const json::Value listed = ok(template_list());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], "a");
  EXPECT_EQ(log.messages(log::Level::Warn).size(), 1u);
}

TEST(StorageRoot, WithoutAHomeEveryCommandSaysSo) {
  // The lambda's return value becomes the exit code, so 0 means the error text matched.
  EXPECT_EQ(testing::exit_code_without_home([] {
              return template_list().error() == "Uygulama veri dizini belirlenemedi" ? 0 : 1;
            }),
            0);
}

}  // namespace
}  // namespace kalvex::commands::templates
