/*
 * Runs the file-backed template, person and asset stores against a data directory that each test
 * starts without. The tests plant raw files with write_text to get states that save would not
 * produce, then call the stores and compare the results, the Turkish error texts and the files
 * left on disk. Records sit in one JSON file per id under templates or persons, and assets as .png
 * files under assets. Listing skips a bad record with a warning, while loading the same record by
 * id returns the error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/file.hpp"
#include "core/templates/record_store.hpp"
#include "tests/support/captured_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::templates {
namespace {

namespace fs = std::filesystem;
using testing::mode_of;

// Creates the parent folders first, because an ofstream does not make them and would write
// nothing. The stream is a temporary that closes at the end of its statement, so the bytes are in
// the file before a store reads it.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The text is copied into a string because the bytes it views die with the full expression. A file
// that can't be read is not handled here, so call this only once the file must exist.
std::string read_text(const fs::path& path) { return std::string(as_text(*file::read_all(path))); }

Template named(std::string id, std::string name) {
  Template t;
  t.id = std::move(id);
  t.name = std::move(name);
  return t;
}

// Members are initialised in the order they are declared, so data_ has to stand before the three
// stores built from it. Nothing here creates data_ itself, and two tests depend on that: one lists
// before any directory exists, the other checks that a refused save leaves none behind.
class StoreTest : public testing::TempDirTest {
 protected:
  fs::path data_ = dir_ / ".kalvex-qes";
  LocalFsTemplateStore templates_ = template_store_in(data_);
  LocalFsPersonStore persons_ = person_store_in(data_);
  AssetStore assets_ = asset_store_in(data_);
};

TEST_F(StoreTest, ListSkipsWhatIsNotALoadableRecordFileAndWarnsOncePerBrokenFile) {
  EXPECT_TRUE(templates_.list()->empty());  // no directory yet
  const fs::path dir = data_ / "templates";
  write_text(dir / "b.json", R"({"id":"b","name":"B"})");
  write_text(dir / "Z.json", R"({"id":"Z","name":"Z"})");
  write_text(dir / "a.json", "{");
  // This hidden file, the upper-case extension, the .bak file and the folder below are passed over
  // without a warning. They are not taken for record files at all, unlike a.json and person.json,
  // whose names fit but whose content does not.
  write_text(dir / ".hidden.json", R"({"id":"h","name":"H"})");
  write_text(dir / "upper.JSON", R"({"id":"u","name":"U"})");
  write_text(dir / "c.json.bak", R"({"id":"c","name":"C"})");
  write_text(dir / "person.json", R"({"kind":"kalvex.person","id":"p","name":"P"})");
  fs::create_directories(dir / "folder.json");

  // Capturing starts just before the second list call, so the warnings counted below all come from
  // that one pass.
  testing::CapturedLog log(log::Level::Warn);
  const auto listed = templates_.list();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].id, "Z");  // upper case sorts first
  EXPECT_EQ((*listed)[1].id, "b");
  const auto warnings = log.messages(log::Level::Warn, "skipping unreadable template file");
  EXPECT_EQ(warnings.size(), 2u);  // a.json and person.json
}

TEST_F(StoreTest, LoadReportsEachFailureWithItsTurkishText) {
  write_text(data_ / "templates" / "p.json", R"({"kind":"kalvex.person","id":"p","name":"P"})");
  write_text(data_ / "templates" / "broken.json", R"({"id":"x"})");
  write_text(data_ / "templates" / "nokind.json", R"({"id":"nokind","name":"N"})");
  // The rows separate the stages of a load. "p" and "broken" reach a file and fail on its content,
  // "../p" and "a/b" are refused as ids, and "P" finds nothing although p.json exists.
  const struct {
    std::string id;
    std::string_view text;
  } cases[] = {
      {"p", "beklenen kayıt türü 'kalvex.template', bulunan 'kalvex.person'"},
      {"broken", "kayıt JSON olarak çözümlenemedi: missing field `name`"},
      {"../p", "geçersiz kayıt kimliği: ../p"},
      {"a/b", "geçersiz kayıt kimliği: a/b"},
      {"missing", "kayıt bulunamadı: missing"},
      {"P", "kayıt bulunamadı: P"},  // ids are case-sensitive
  };
  for (const auto& c : cases) {
    const auto loaded = templates_.load(c.id);
    ASSERT_FALSE(loaded) << c.id;
    EXPECT_EQ(display(loaded.error()), c.text);
  }
  // A record without a kind member loads; only a kind that names something else is refused, as "p"
  // shows.
  EXPECT_TRUE(templates_.load("nokind"));
}

TEST_F(StoreTest, SaveForcesTheKindStripsCertificateValuesAndReplacesTheFileWhole) {
  Template t = named("t1", "Ad");
  t.kind = "something.else";
  Slot slot;
  slot.slot_id = "s";
  slot.role_name = "r";
  // The two lines differ in source: the value of the FromCert line must not reach the disk, while
  // the Custom line's own text has to survive.
  slot.appearance.text_lines = {{"name", appearance::TextSource::FromCert, "Ayşe", true},
                                {"note", appearance::TextSource::Custom, "kalır", true}};
  t.slots.push_back(slot);
  // The second save meets the file left by the first. Together with the count of one directory
  // entry below, this shows that saving replaces the file and leaves no helper file beside it.
  ASSERT_TRUE(templates_.save(t));
  ASSERT_TRUE(templates_.save(t));
  EXPECT_EQ(t.kind, "something.else");  // the caller's copy is untouched
  EXPECT_EQ(t.slots[0].appearance.text_lines[0].custom_value, "Ayşe");

  const fs::path file = data_ / "templates" / "t1.json";
  EXPECT_EQ(mode_of(file), 0600);
  EXPECT_EQ(mode_of(data_), 0700);
  EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "templates"), fs::directory_iterator()),
            1);
  const std::string text = read_text(file);
  EXPECT_NE(text.find("\"kind\": \"kalvex.template\""), std::string::npos);
  EXPECT_EQ(text.find("Ayşe"), std::string::npos);
  EXPECT_NE(text.find("kalır"), std::string::npos);
  EXPECT_FALSE(text.ends_with("\n"));

  // A stored certificate value is removed on loading too.
  write_text(file, R"({"id":"t1","name":"Ad","slots":[{"slot_id":"s","role_name":"r","page":0,)"
                   R"("rect_fraction":{"x":0,"y":0,"w":1,"h":1},"appearance":{"text_lines":[)"
                   R"({"key":"name","source":"from-cert","custom_value":"X","enabled":true}],)"
                   R"("layout":"image-left","image_ratio":40,"border":true}}]})");
  // The planted file holds "X" for a from-cert line, so an empty value here can only come from the
  // load itself.
  EXPECT_FALSE(templates_.load("t1")->slots[0].appearance.text_lines[0].custom_value);
}

// The data directory must still be absent afterwards, so the id has to be checked before any
// folder is made.
TEST_F(StoreTest, AnUnsafeIdWritesNothing) {
  EXPECT_EQ(display(templates_.save(named("", "Ad")).error()), "geçersiz kayıt kimliği: ");
  EXPECT_EQ(display(templates_.save(named("a b", "Ad")).error()), "geçersiz kayıt kimliği: a b");
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(StoreTest, PersonsAndAssetsFollowTheSameRules) {
  Person p;
  p.role_id = "p1";
  p.role_name = "Müdür";
  ASSERT_TRUE(persons_.save(p));
  EXPECT_EQ(persons_.load("p1")->role_name, "Müdür");
  write_text(data_ / "persons" / "t.json",
             R"({"kind":"kalvex.template","role_id":"t","role_name":"x"})");
  testing::CapturedLog log(log::Level::Warn);
  EXPECT_EQ(persons_.list()->size(), 1u);
  EXPECT_EQ(log.messages(log::Level::Warn, "skipping unreadable person file").size(), 1u);

  const std::string id(64, 'a');
  // An absent asset is a successful result holding an empty optional, whereas loading an absent
  // record is an error.
  EXPECT_EQ(assets_.get(id).value(), std::nullopt);
  EXPECT_EQ(display(assets_.get("../x").error()), "geçersiz kayıt kimliği: ../x");
  EXPECT_TRUE(assets_.put_if_absent(id, as_bytes("png")).value());
  // The outer result carries failures and the inner bool tells whether the bytes were stored. The
  // second put gives false, and the reads below still find "png", not "other".
  EXPECT_FALSE(assets_.put_if_absent(id, as_bytes("other")).value());
  EXPECT_EQ(assets_.get(id).value(), to_bytes("png"));
  EXPECT_EQ(read_text(data_ / "assets" / (id + ".png")), "png");
}

TEST_F(StoreTest, RemoveDeletesOnlyAnExistingSafeRecord) {
  ASSERT_TRUE(templates_.save(named("t1", "Ad")));
  EXPECT_TRUE(templates_.remove("t1"));
  EXPECT_EQ(display(templates_.remove("t1").error()), "kayıt bulunamadı: t1");
  // The id ".." is reported as invalid rather than as not found, so it is refused as an id before
  // the lookup could matter.
  EXPECT_EQ(display(templates_.remove("..").error()), "geçersiz kayıt kimliği: ..");
}

}  // namespace
}  // namespace kalvex::templates
