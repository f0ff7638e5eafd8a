/*
 * Runs template export, placement and bundle import against record and asset stores kept in a test
 * data directory. Bundles fills those stores with two images, two persons and template t1; Import
 * also exports t1 into bundle_ during SetUp, so a test can edit or delete the stores and import
 * that text into what is left. Most answers pass through ok, which gives the JSON of a success, or
 * err, which gives the error text. Bundles are altered in two ways: as raw text, which leaves the
 * old checksum in place, or as a parsed Bundle whose checksum is computed again so that later
 * checks are reached.
 */
#include "app/commands/templates/export_commands.hpp"
#include "app/commands/templates/import_commands.hpp"
#include "app/commands/templates/placement_command.hpp"
#include "base/hex.hpp"
#include "core/templates/checksum.hpp"
#include "core/templates/record_store.hpp"
#include "core/templates/validate.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/app/commands/templates/command_fixture.hpp"
#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::commands::templates {
namespace {

namespace core = kalvex::templates;
namespace fs = std::filesystem;

// Gives the key under which an image is stored and listed in a bundle. The hex is lower case, and
// the import test below shows that the same digest in upper case does not count as a match.
std::string sha_hex(std::string_view bytes) { return hex::encode(crypto::sha256(as_bytes(bytes))); }

// The image bytes are the plain words logo and stamp, so the tests can compare content and base64
// by eye. Export still labels them image/png, as nothing here looks inside the bytes.
class Bundles : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    logo_ = sha_hex("logo");
    stamp_ = sha_hex("stamp");
    ASSERT_TRUE(assets().put_if_absent(logo_, as_bytes("logo")));
    ASSERT_TRUE(assets().put_if_absent(stamp_, as_bytes("stamp")));
    // p2 is saved before p1, so the p1-first order expected of an export cannot come from the
    // order of saving.
    save_person("p2", "Kontrol", stamp_);
    save_person("p1", "Onay", logo_);
    core::Template t;
    t.id = "t1";
    // The outer spaces belong to the record: they survive export and import, and are dropped just
    // for the proposed file name.
    t.name = " Satın Alma Onayı ";
    t.pages = {{0, 595, 842, 0, 0, 0, {}}};
    // s1 and s3 share role and person but carry different images, so a test can tell which of them
    // was picked, and the repeated role raises the duplicate_role_name finding. s2 has no image of
    // its own, and s4 names a person with no record, which an export must leave out without
    // failing.
    t.slots = {slot("s1", "Onay", "p1", stamp_), slot("s2", "Kontrol", "p2", std::nullopt),
               slot("s3", "Onay", "p1", logo_), slot("s4", "Yok", "gone", std::nullopt)};
    ASSERT_TRUE(templates().save(t));
  }

  // A new store object is built over data() on each call, so checks made after a command or a
  // direct file edit do not go through an object from before it.
  core::LocalFsTemplateStore templates() const { return core::template_store_in(data()); }
  core::LocalFsPersonStore persons() const { return core::person_store_in(data()); }
  core::AssetStore assets() const { return core::asset_store_in(data()); }

  // A failed ASSERT returns from this helper alone; the caller runs on with the failure recorded.
  // The macro also needs the void return type.
  void save_person(std::string id, std::string role, std::optional<std::string> image) {
    core::Person p;
    p.role_id = std::move(id);
    p.role_name = std::move(role);
    p.appearance.image_ref = std::move(image);
    ASSERT_TRUE(persons().save(p));
  }
  static core::Slot slot(std::string id, std::string role, std::string person,
                         std::optional<std::string> image) {
    core::Slot s;
    s.slot_id = std::move(id);
    s.role_name = std::move(role);
    s.person_ref = std::move(person);
    s.rect_fraction = {0.1, 0.1, 0.2, 0.1};
    s.appearance.image_ref = std::move(image);
    return s;
  }
  // Gives the bundle as raw text, for tests that look at member order or edit characters. The
  // result is dereferenced unchecked, so t1 must be exportable at the time of the call.
  std::string exported() { return *template_export_bundle("t1"); }

  std::string logo_, stamp_;
};

// The name is split at spaces, characters without an ASCII form are dropped, and words left empty
// vanish before the rest are joined. So "Ödeme / İade" loses the slash and gives odeme-iade, while
// "a - b" keeps its hyphen as a word and gives a---b. A tab does not split: "_x\tY" gives _xY.
// Turkish capitals come out in lower case, plain ASCII capitals keep theirs, and a name with
// nothing left falls back to sablon.
TEST(DefaultExportFileName, TransliteratesTurkishLettersAndJoinsWordsWithHyphens) {
  const struct {
    std::string_view name, file;
  } cases[] = {
      {" Satın Alma Onayı ", "Satin-Alma-Onayi.kalvex-template.json"},
      {"Ödeme / İade", "odeme-iade.kalvex-template.json"},
      {"a - b", "a---b.kalvex-template.json"},
      {"???", "sablon.kalvex-template.json"},
      {"", "sablon.kalvex-template.json"},
      {"ÇĞŞÜ_x\tY", "cgsu_xY.kalvex-template.json"},
      {"Ελλάδα 2", "2.kalvex-template.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_export_file_name(c.name), c.file) << c.name;
}

TEST_F(Bundles, ExportCollectsEachNamedPersonOnceAndEachFoundImageSorted) {
  const json::Value b = ok(template_export_bundle("t1"));
  EXPECT_EQ(b["kind"], "kalvex.template-bundle");
  EXPECT_EQ(b["format_version"], 1);
  EXPECT_EQ(b["app_version"], "0.3.2");
  // Four slots give two persons: p1 is named by s1 and s3 but listed once, and the missing person
  // of s4 is left out.
  ASSERT_EQ(b["persons"].size(), 2u);
  EXPECT_EQ(b["persons"][0]["role_id"], "p1");  // first referenced, though p2 sorts later
  EXPECT_EQ(b["persons"][1]["role_id"], "p2");
  // logo_ is reached through p1 and s3, stamp_ through p2 and s1, so four references fold into two
  // entries.
  ASSERT_EQ(b["assets"].size(), 2u);
  EXPECT_EQ(b["assets"][logo_]["data_base64"], "bG9nbw==");
  EXPECT_EQ(b["assets"][stamp_]["mime"], "image/png");
  // Member order is checked on the text itself, since looking members up by name in a parsed value
  // says nothing about it.
  const std::string text = exported();
  EXPECT_LT(text.find("\"kind\""), text.find("\"template\""));
  EXPECT_LT(text.find("\"assets\""), text.find("\"checksum\""));
  // Parsing the text and computing again must give the stored value, so nothing the checksum
  // covers may be lost on the way through parse_bundle.
  EXPECT_EQ(b["checksum"], core::bundle::compute_checksum(*core::bundle::parse_bundle(text)));
  // The envelope changes, the checksum does not.
  EXPECT_EQ(ok(template_export_bundle("t1"))["checksum"], b["checksum"]);

  // A template without slots is still exportable; it just brings no persons or images.
  core::Template empty;
  empty.id = "bare";
  empty.name = "Bare";
  ASSERT_TRUE(templates().save(empty));
  const json::Value bare = ok(template_export_bundle("bare"));
  EXPECT_TRUE(bare["persons"].empty() && bare["assets"].empty());
}

TEST_F(Bundles, ExportFailsOnAMissingTemplateOrAnUnreadablePerson) {
  EXPECT_EQ(err(template_export_bundle("nope")), "kayıt bulunamadı: nope");
  // A person file that exists but does not parse stops the export, unlike the absent person of s4,
  // which is passed over.
  write_text(data() / "persons" / "p2.json", "{");
  EXPECT_TRUE(err(template_export_bundle("t1")).starts_with("kayıt JSON olarak çözümlenemedi: "));
}

TEST_F(Bundles, ExportToPathAsksTheDialogAndReplacesTheChosenFileWhole) {
  std::optional<SaveDialogRequest> asked;
  const fs::path target = dir_ / "out" / "paket.json";
  // The old content is far longer than the bundle. If the file were written over without being cut
  // to length, x characters would follow the JSON and the checks below would fail.
  write_text(target, std::string(100000, 'x'));
  const SaveDialog choose = [&](const SaveDialogRequest& r) -> SaveDialogAnswer {
    asked = r;
    return target;
  };
  const json::Value path = ok(template_export_to_path("t1", choose));
  EXPECT_EQ(path, target.string());
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->proposed_name, "Satin-Alma-Onayi.kalvex-template.json");
  EXPECT_EQ(asked->filter_name, "Kalvex Şablon Paketi");
  EXPECT_EQ(asked->extensions, std::vector<std::string>{"json"});
  const std::string text = read_text(target);
  EXPECT_TRUE(text.starts_with("{\n  \"kind\": \"kalvex.template-bundle\",\n"));
  EXPECT_FALSE(text.ends_with("\n"));
  // A canonical writer of its own, in Python, finds the same checksum.
  const auto independent = testing::run(
      testing::python3(),
      {KALVEX_SOURCE_DIR "/tests/fixtures/templates/bundle_checksum.py", target.string()});
  ASSERT_TRUE(independent) << independent.error();
  const std::string stored = json::parse(text)->value["checksum"];
  // The expected output is one line holding the stored checksum twice, so a script that finds
  // another value breaks the comparison.
  EXPECT_EQ(independent->out, stored + " " + stored + "\n") << independent->err;

  const SaveDialog cancel = [](const SaveDialogRequest&) -> SaveDialogAnswer {
    return std::nullopt;
  };
  // The file from the successful export goes first; otherwise the check that cancelling writes
  // nothing could not hold.
  fs::remove(target);
  // Cancelling is a success with a JSON null, not an error. The raw answer is compared so that
  // this shows.
  EXPECT_EQ(*template_export_to_path("t1", cancel), "null");
  EXPECT_FALSE(fs::exists(target));
  // An error from the dialog itself is handed on word for word.
  const SaveDialog closed = [](const SaveDialogRequest&) -> SaveDialogAnswer {
    return std::unexpected(std::string("Kaydetme penceresi beklenmedik şekilde kapandı"));
  };
  EXPECT_EQ(err(template_export_to_path("t1", closed)),
            "Kaydetme penceresi beklenmedik şekilde kapandı");
  // The template is looked up before the dialog opens, so an unknown id must fail with the flag
  // still false and the user never asked for a path.
  bool shown = false;
  const SaveDialog never = [&](const SaveDialogRequest&) -> SaveDialogAnswer {
    shown = true;
    return std::nullopt;
  };
  EXPECT_EQ(err(template_export_to_path("nope", never)), "kayıt bulunamadı: nope");
  EXPECT_FALSE(shown);

  // "file" is a regular file, so no path below it can be created. This fails whatever rights the
  // test runs with, which a directory without write permission would not do for root.
  write_text(dir_ / "file", "x");
  const SaveDialog unwritable = [&](const SaveDialogRequest&) -> SaveDialogAnswer {
    return dir_ / "file" / "paket.json";
  };
  EXPECT_TRUE(err(template_export_to_path("t1", unwritable)).starts_with("Dosya yazılamadı: "));
}

// Slots are searched in template order and the role must match exactly: "Onay" fits s1 and s3 and
// gives s1, while "onay" fits none. The image tells them apart, as s1 carries stamp_ and s3 logo_.
TEST_F(Bundles, PlacementCommandResolvesTheStoredTemplatesFirstSlotOfTheRole) {
  const json::Value placed =
      ok(template_resolve_placement("t1", "Onay", "CN=Ayşe Yılmaz,O=X", "O=Test ESHS"));
  EXPECT_EQ(placed["page"], 0);
  EXPECT_EQ(placed["page_geom"]["wm"], 595.0);
  EXPECT_EQ(placed["appearance"]["image_ref"], stamp_);  // s1, not s3
  EXPECT_EQ(err(template_resolve_placement("t1", "onay", "", "")), "Bu şablonda 'onay' rolü yok");
  EXPECT_EQ(err(template_resolve_placement("t9", "Onay", "", "")), "kayıt bulunamadı: t9");
}

// A second, empty data directory to import into.
class Import : public Bundles {
 protected:
  // The export happens before the test body, so bundle_ still holds t1, both persons and both
  // images after a test has changed or removed data().
  void SetUp() override {
    Bundles::SetUp();
    bundle_ = exported();
  }
  std::string bundle_;
};

TEST_F(Import, IntoTheSameStoresTheUnchangedBundleIsIdentical) {
  // With identical content the choice has no effect: CopySafe makes no copy, and the answer names
  // the stored id.
  const json::Value report = ok(template_import_bundle(bundle_, ResolutionChoice::CopySafe, false));
  EXPECT_EQ(report["template_decision"], "skipped-identical");
  EXPECT_EQ(report["imported_template_id"], "t1");
  EXPECT_EQ(report["persons_skipped_identical"], 2);
  EXPECT_EQ(report["assets_deduped"], 2);
  // The repeated role is reported but does not block, so an unchanged bundle still passes with one
  // finding.
  EXPECT_EQ(report["findings"],
            json::Value::parse(R"([{"code":"duplicate_role_name","role_name":"Onay"}])"));
  const json::Value inspection = ok(template_import_inspect(bundle_));
  EXPECT_EQ(inspection["template_name"], " Satın Alma Onayı ");
  EXPECT_EQ(inspection["template_collision"], "identical");
  EXPECT_EQ(inspection["blocking"], false);
  EXPECT_EQ(inspection["messages"][0], "'Onay' rol adı şablonda birden fazla alanda kullanılıyor");
}

TEST_F(Import, IntoEmptyStoresEverythingIsWritten) {
  // The whole root goes, not just its files, so the import must create it again; the mode check at
  // the end relies on that.
  fs::remove_all(data());
  // Skip bears on collisions alone. With nothing stored under t1 the bundle is imported in full.
  const json::Value report = ok(template_import_bundle(bundle_, ResolutionChoice::Skip, false));
  EXPECT_EQ(report["template_decision"], "imported-new");
  EXPECT_EQ(report["persons_added"], 2);
  EXPECT_EQ(report["assets_written"], 2);
  EXPECT_EQ(templates().load("t1")->name, " Satın Alma Onayı ");
  EXPECT_EQ(assets().get(logo_)->value(), to_bytes("logo"));
  EXPECT_EQ(testing::mode_of(data()), 0700);
}

TEST_F(Import, ADifferingStoredTemplateIsResolvedByTheChoice) {
  core::Template edited = *templates().load("t1");
  edited.name = "Düzenlendi";
  ASSERT_TRUE(templates().save(edited));
  // Removing one image lets assets_written show whether a choice writes images: Skip leaves the
  // gap, and CopySafe fills it with exactly one write because stamp_ is still there.
  fs::remove(data() / "assets" / (logo_ + ".png"));
  EXPECT_EQ(ok(template_import_inspect(bundle_))["template_collision"], "different");

  const json::Value skipped = ok(template_import_bundle(bundle_, ResolutionChoice::Skip, false));
  EXPECT_EQ(skipped["template_decision"], "skipped");
  // A skipped import has no resulting template, so the id is null and not t1.
  EXPECT_EQ(skipped["imported_template_id"], nullptr);
  EXPECT_EQ(skipped["assets_written"], 0);
  EXPECT_FALSE(fs::exists(data() / "assets" / (logo_ + ".png")));

  const json::Value copied = ok(template_import_bundle(bundle_, ResolutionChoice::CopySafe, false));
  EXPECT_EQ(copied["template_decision"], "imported-as-copy");
  const std::string copy_id = copied["imported_template_id"];
  EXPECT_EQ(copy_id.size(), 26u);
  // The two spaces are intended: the name ends in one and the added suffix starts with another.
  EXPECT_EQ(templates().load(copy_id)->name, " Satın Alma Onayı  (içe aktarıldı)");
  // The copy goes under a new id, so the edited t1 must be untouched until Overwrite replaces it
  // below.
  EXPECT_EQ(templates().load("t1")->name, "Düzenlendi");
  EXPECT_EQ(copied["assets_written"], 1);

  const json::Value over = ok(template_import_bundle(bundle_, ResolutionChoice::Overwrite, false));
  EXPECT_EQ(over["template_decision"], "overwritten");
  EXPECT_TRUE(core::bundle::template_content_equal(
      *templates().load("t1"), core::bundle::parse_bundle(bundle_)->template_record));
}

TEST_F(Import, ChecksumsAndBlockingFindingsDecideWhetherTheImportGoesOn) {
  // Replaces the first match and leaves the checksum as it was. The searched text must occur,
  // since find would otherwise give npos and replace would throw std::out_of_range. The patterns
  // have no space after the colon because template_export_bundle answers in compact form, unlike
  // the indented file written by template_export_to_path.
  const auto with = [this](std::string_view from, std::string_view to) {
    std::string text = bundle_;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string changed = with(R"("role_name":"Kontrol")", R"("role_name":"Kontrol2")");
  const json::Value inspection = ok(template_import_inspect(changed));
  // A mismatch is a warning to inspect, not a blocking finding. Import refuses it while its last
  // argument is false and goes on when it is true, listing the finding last.
  EXPECT_EQ(inspection["checksum_mismatch"], true);
  EXPECT_EQ(inspection["blocking"], false);
  EXPECT_EQ(err(template_import_bundle(changed, ResolutionChoice::Overwrite, false)),
            "Paket içeriği dışa aktarıldıktan sonra değişmiş (bütünlük özeti uyuşmuyor)");
  const json::Value allowed =
      ok(template_import_bundle(changed, ResolutionChoice::Overwrite, true));
  EXPECT_EQ(allowed["findings"].back()["code"], "checksum_mismatch");

  // An empty checksum is treated apart from a wrong one: the import goes on without the last
  // argument being set and reports checksum_missing.
  const std::string sum = ok(bundle_)["checksum"];
  const std::string no_sum = with("\"" + sum + "\"", "\"\"");
  EXPECT_EQ(
      ok(template_import_bundle(no_sum, ResolutionChoice::Skip, false))["findings"].back()["code"],
      "checksum_missing");

  // With the root gone, the closing check can show that a blocked import does not even create the
  // directory.
  fs::remove_all(data());
  const std::string wrong =
      with(R"("kind":"kalvex.template-bundle")", R"("kind":"kalvex.template")");
  const json::Value blocked = ok(template_import_inspect(wrong));
  EXPECT_EQ(blocked["blocking"], true);
  EXPECT_EQ(blocked["template_collision"], nullptr);
  // A wrong envelope kind blocks although Overwrite and the mismatch permission are both given;
  // neither lifts a blocking finding.
  EXPECT_EQ(err(template_import_bundle(wrong, ResolutionChoice::Overwrite, true)),
            "Bu bir Kalvex şablon dosyası değil (tür: 'kalvex.template')");
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(Import, UnsafeIdsAndBadImagesWriteNothingOutsideTheirPlace) {
  // The checksum is computed again after the change. Without that, import would stop at the
  // mismatch and never reach the ids and images under test.
  const auto bundle_with = [this](const std::function<void(core::bundle::Bundle&)>& change) {
    auto b = *core::bundle::parse_bundle(bundle_);
    change(b);
    b.checksum = core::bundle::compute_checksum(b);
    return core::bundle::bundle_to_pretty(b);
  };
  fs::remove_all(data());
  const std::string unsafe_template = bundle_with([](auto& b) { b.template_record.id = "../t"; });
  EXPECT_EQ(ok(template_import_inspect(unsafe_template))["template_collision"], nullptr);
  EXPECT_EQ(err(template_import_bundle(unsafe_template, ResolutionChoice::Skip, false)),
            "geçersiz kayıt kimliği: ../t");
  // The second person has the bad id while the first is valid. As the data directory must still be
  // absent afterwards, ids have to be checked before the first write.
  const std::string unsafe_person = bundle_with([](auto& b) { b.persons[1].role_id = "a b"; });
  EXPECT_EQ(err(template_import_bundle(unsafe_person, ResolutionChoice::Skip, false)),
            "geçersiz kayıt kimliği: a b");
  EXPECT_FALSE(fs::exists(data()));

  const std::string upper = [&] {
    std::string k = logo_;
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
  }();
  // Three separate defects: "eA==" decodes to x, whose digest is not the key; the upper-case key
  // names the right bytes in the wrong case; and "c3RhbXA" has 7 characters where padded base64
  // needs 8.
  const std::string bad_images = bundle_with([&](auto& b) {
    b.assets["../../x"] = {"image/png", "eA==", {}};
    b.assets[upper] = b.assets[logo_];
    b.assets[stamp_].data_base64 = "c3RhbXA";  // padding missing
  });
  const json::Value report = ok(template_import_bundle(bad_images, ResolutionChoice::Skip, false));
  // A bad image is dropped with a finding while the rest of the import goes on, so the logo under
  // its proper key is the one file written.
  EXPECT_EQ(report["assets_written"], 1);
  std::vector<std::string> codes;
  for (const auto& f : report["findings"])
    codes.push_back(f["code"].get<std::string>() + ":" + f.value("key", ""));
  // The duplicate-role finding has no key, so value gives an empty string and its entry ends in
  // the colon.
  EXPECT_EQ(codes, (std::vector<std::string>{"duplicate_role_name:", "asset_hash_mismatch:../../x",
                                             "asset_hash_mismatch:" + upper,
                                             "asset_invalid_base64:" + stamp_}));
  std::vector<std::string> stored;
  // The walk covers dir_ and not just data(). Joined to the assets directory, "../../x" would land
  // directly in dir_, where this list would show it.
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    if (e.is_regular_file()) stored.push_back(fs::relative(e.path(), dir_).string());
  }
  // Directory iteration has no fixed order, so the paths are sorted before comparing.
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{
                        ".kalvex-qes/assets/" + logo_ + ".png", ".kalvex-qes/persons/p1.json",
                        ".kalvex-qes/persons/p2.json", ".kalvex-qes/templates/t1.json"}));
}

// The e-mail line is taken out of the incoming p1 before it is compared with the stored one. The
// two then differ, so p1 counts as kept and p2 as identical, and the stored file must keep its
// bytes, e-mail line included.
TEST_F(Import, PersonsAreAddedOrKeptNeverChangedAndEmailLinesAreRemovedFirst) {
  core::Person p1 = *persons().load("p1");
  p1.appearance.text_lines = {{"email", appearance::TextSource::Custom, "a@b", true}};
  ASSERT_TRUE(persons().save(p1));
  const std::string with_email = exported();
  const std::string stored_text = read_text(data() / "persons" / "p1.json");
  const json::Value report = ok(template_import_bundle(with_email, ResolutionChoice::Skip, false));
  EXPECT_EQ(report["persons_kept_existing"], 1);
  EXPECT_EQ(report["persons_skipped_identical"], 1);
  EXPECT_EQ(read_text(data() / "persons" / "p1.json"), stored_text);
  EXPECT_EQ(report["findings"][1]["code"], "email_line_stripped");
}

TEST_F(Import, ABundleTemplateOfAnotherKindCollidesAsDifferentButImportsAsIdentical) {
  auto b = *core::bundle::parse_bundle(bundle_);
  // This is the kind of the template record, not of the envelope, so it does not block. Inspect
  // counts the difference, while import compares without it and therefore answers
  // skipped-identical and not skipped.
  b.template_record.kind = "other";
  b.checksum = core::bundle::compute_checksum(b);
  const std::string text = core::bundle::bundle_to_compact(b);
  EXPECT_EQ(ok(template_import_inspect(text))["template_collision"], "different");
  EXPECT_EQ(ok(template_import_bundle(text, ResolutionChoice::Skip, false))["template_decision"],
            "skipped-identical");
}

// A choice is either a bare string or an object with exactly one key whose value is null. Names
// are case-sensitive, and a payload such as 1 or a second key is refused.
TEST(ResolutionChoiceReader, ReadsTheThreeNamesBareOrAsAUnitObject) {
  const auto read = [](std::string_view text) {
    return read_resolution_choice(json::Value::parse(text));
  };
  EXPECT_EQ(read(R"("copy-safe")"), ResolutionChoice::CopySafe);
  EXPECT_EQ(read(R"({"overwrite":null})"), ResolutionChoice::Overwrite);
  EXPECT_EQ(read(R"("skip")"), ResolutionChoice::Skip);
  EXPECT_EQ(read(R"("merge")").error(),
            "unknown variant `merge`, expected one of `copy-safe`, `overwrite`, `skip`");
  EXPECT_EQ(read(R"("Skip")").error(),
            "unknown variant `Skip`, expected one of `copy-safe`, `overwrite`, `skip`");
  EXPECT_FALSE(read(R"({"skip":1})"));
  EXPECT_FALSE(read(R"({"skip":null,"overwrite":null})"));
  EXPECT_EQ(read("null").error(), "invalid type: null, expected enum ResolutionChoice");
}

}  // namespace
}  // namespace kalvex::commands::templates
