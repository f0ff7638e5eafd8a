/*
 * Exercises the life of a template bundle: reading JSON text into a Bundle, hashing its canonical
 * form, listing import findings and stripping personal data. Most tests go through parse_ok and
 * hand the result to compute_checksum, validate_bundle or one of the writers, so a change in the
 * reader's defaults also shows up in the checksums. The validation tests assemble their JSON from
 * small string builders, which lets one slot or envelope member vary at a time.
 */
#include "core/templates/bundle.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "core/templates/checksum.hpp"
#include "core/templates/validate.hpp"

namespace kalvex::templates::bundle {
namespace {

// A parse failure is recorded but does not stop the test: the caller receives an empty Bundle and
// carries on, so later mismatches may just be consequences of the first message.
Bundle parse_ok(std::string_view text) {
  auto bundle = parse_bundle(text);
  EXPECT_TRUE(bundle) << (bundle ? "" : display(bundle.error()));
  return bundle.value_or(Bundle{});
}

// The word "accepted" lacks the prefix that the caller requires, so a text that wrongly parses
// fails there and prints this word.
std::string rejection(std::string_view text) {
  auto bundle = parse_bundle(text);
  return bundle ? "accepted" : display(bundle.error());
}

TEST(BundleReader, FillsAbsentMembersAndKeepsUnknownTopLevelKeysAfterTheChecksum) {
  const Bundle b = parse_ok(R"({"template":{"id":"t1","name":"Ad"},"zz":[1],"aa":true})");
  EXPECT_EQ(b.kind, "kalvex.template-bundle");
  EXPECT_EQ(b.format_version, 1u);
  EXPECT_TRUE(b.exported_at.empty() && b.app_version.empty() && b.checksum.empty());
  EXPECT_TRUE(b.persons.empty() && b.assets.empty());
  // Members absent from the input are still written, with empty values. The unknown keys follow in
  // byte order, aa before zz, although the input had them the other way round.
  EXPECT_TRUE(bundle_to_compact(b).ends_with(R"("assets":{},"checksum":"","aa":true,"zz":[1]})"));
}

TEST(BundleReader, RejectsWhatIsNotABundleWithTheReadersDescription) {
  constexpr std::string_view kPrefix = "Dosya Kalvex paket biçiminde değil: ";
  const struct {
    // An owning string, because some rows are built at run time. The last one holds only spaces,
    // which is not valid JSON either; getting the size message shows that the length is checked
    // before parsing.
    std::string text;
    std::string_view reason;
  } cases[] = {
      {R"({"kind":"x"})", "missing field `template`"},
      {R"({"template":{"id":"t","name":"n"},"assets":{"k":{"mime":"image/png"}}})",
       "missing field `data_base64`"},
      {R"({"template":{"id":"t","name":"n"},"checksum":null})",
       "invalid type: null, expected a string"},
      {R"({"template":{"id":"t","name":"n"},"format_version":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"template":{"id":"t","name":"n"}} {})", "parse error at line 1, column 36"},
      {R"({"template":{"id":"t","name":"n"}} x)", "parse error at line 1, column 36"},
      {"{\"template\":{\"id\":\"t\",\n\"name\":\"n\",\"name\":\"m\"}}",
       "duplicate field `name` at line 2 column 17"},
      {R"({"template":{"id":"t","name":"n","slots":[{"appearance":{"layout":"a","layout":"b"}}]}})",
       "duplicate field `layout` at line 1 column 78"},
      {R"({"template":{"id":"t","name":"n"},"persons":[{"appearance":{"text_lines":[{"key":"a","key":"b"}]}}]})",
       "duplicate field `key`"},
      {R"({"template":{"id":"t","name":"n","slots":[{"rect_fraction":{"x":1,"x":2}}]}})",
       "duplicate field `x`"},
      {R"({"template":{"id":"t","name":"n"},"assets":{"k":{"mime":"a","mime":"b"}}})",
       "duplicate field `mime`"},
      {R"({"template":{"id":"t","name":"n"},"template":{"id":"t","name":"n"}})",
       "duplicate field `template`"},
      {std::string(200, '[') + std::string(200, ']'), "nested deeper than 128 levels"},
      {std::string(kMaxBundleBytes + 1, ' '), "paket 64 MiB sınırını aşıyor"},
  };
  for (const auto& c : cases) {
    const std::string text = rejection(c.text);
    EXPECT_TRUE(text.starts_with(kPrefix)) << text;
    // Only a part of the message is compared, so rows may leave out the position that follows a
    // reason.
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
  }
}

TEST(BundleReader, ARepeatedKeyOutsideTheRecordsKeepsItsLastValue) {
  // Duplicates are refused only among the keys of known records. Inside an unknown member even a
  // key spelled like a known one, such as mime or sha256, may repeat.
  EXPECT_TRUE(parse_bundle(R"({"template":{"id":"t","name":"n","x":{"a":1,"a":2}},"y":1,"y":2})"));
  EXPECT_TRUE(parse_bundle(
      R"({"template":{"id":"t","name":"n","source_ref":{"k":{"sha256":1,"sha256":2}}}})"));
  EXPECT_TRUE(parse_bundle(
      R"({"template":{"id":"t","name":"n"},"assets":{"k":{"mime":"m","data_base64":"","x":{"mime":1,"mime":2}}}})"));
  const Bundle b = parse_ok(R"({"template":{"id":"t","name":"n"},"y":1,"y":2})");
  // Last value wins: "y":1 followed by "y":2 is kept as 2.
  EXPECT_EQ(b.extra.at("y"), 2);
  // Trailing white space is fine.
  EXPECT_TRUE(parse_bundle("{\"template\":{\"id\":\"t\",\"name\":\"n\"}} \n\t"));
}

// The template object is left open on purpose, so a row can append more template members before
// closing it; "}}" then ends both the template and the bundle.
constexpr std::string_view kT0 = R"("template":{"id":"t1","name":"Ad")";

// The hash is taken over the parsed Bundle, not over the source text, so filled-in defaults are
// part of it. A page width given as 595 is hashed as 595.0, while an unknown "a":7 stays an
// integer. Altering a default, the key order or the number format therefore changes these
// constants and makes checksums in existing files mismatch.
TEST(Checksum, HashesTheCanonicalFormOfAssetsPersonsAndTemplateOnly) {
  const struct {
    std::string bundle;
    std::string_view checksum;
  } cases[] = {
      // {"assets":{},"persons":[],"template":{"created_at":"","id":"t1","kind":"kalvex.template","name":"Ad","pages":[],"schema_version":1,"slots":[],"updated_at":""}}
      {"{" + std::string(kT0) + "}}",
       "sha256:ce6a459071486b88f22e42c130b43495e6499e4973aca85b031936f87f20f5b2"},
      // The envelope and kept top-level keys are not covered: same text as above.
      {R"({"kind":"x","format_version":9,"exported_at":"2025","app_version":"9.9","checksum":"sha256:00","zz":1,)" +
           std::string(kT0) + "}}",
       "sha256:ce6a459071486b88f22e42c130b43495e6499e4973aca85b031936f87f20f5b2"},
      // One character of the name: ... "name":"Ae" ...
      {R"({"template":{"id":"t1","name":"Ae"}})",
       "sha256:67daa54fbee292cb90f899b01716e6e9dd06d140b2a58e48f69c4aeb35e24112"},
      // {"assets":{},"persons":[],"template":{"A":2.0,"a":7,"b":1,"created_at":"",...}}
      {"{" + std::string(kT0) + R"(,"b":1,"A":2.0,"a":7}})",
       "sha256:1f8e5bc21fb81ecc0e9b7a017e7548f4ccc25ab58701a2dd1a818da4bdf1cedc"},
      // "name":"x\ty\n\u0001/é<0x7F>\"\\"
      {"{\"template\":{\"id\":\"t1\",\"name\":\"x\\ty\\n\\u0001\\/\\u00e9\\u007f\\\"\\\\\"}}",
       "sha256:1e00fdb973d6527894cff57bcad0ad73a3bbbb4a7003f256af3422ae9020b4cc"},
      // {"assets":{"k":{"data_base64":"AAAA","mime":"image/png","x":1}},"persons":[{"appearance":{"border":true,"image_ratio":40,"layout":"image-left","show_emblem":true,"show_legal_note":true,"text_lines":[]},"created_at":"","default_color":"#1a73e8","kind":"kalvex.person","role_id":"p1","role_name":"R","schema_version":1,"updated_at":""}],"template":{...,"pages":[{"h":841.89,"llx":0.0,"lly":0.0,"page":0,"rotate":0,"w":595.0}],...}}
      {R"({"assets":{"k":{"x":1,"mime":"image/png","data_base64":"AAAA"}},)"
       R"("persons":[{"role_id":"p1","role_name":"R"}],)" +
           std::string(kT0) + R"(,"pages":[{"page":0,"w":595,"h":841.89}]}})",
       "sha256:1d8a1a4ceb498925e917768f050f7a2a49a130482096c18bc50407de3b5459d5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compute_checksum(parse_ok(c.bundle)), c.checksum) << c.bundle;
}

TEST(Checksum, ExportedFixturesReproduceTheirChecksums) {
  for (const char* name : {"purchase-approval", "minimal"}) {
    const auto text = file::read_all(std::string(KALVEX_SOURCE_DIR "/tests/fixtures/templates/") +
                                     name + ".kalvex-template.json");
    // Must stop here on failure, since the next line dereferences the file contents.
    ASSERT_TRUE(text) << name;
    const Bundle b = parse_ok(as_text(*text));
    EXPECT_FALSE(b.checksum.empty());
    // Hashing ignores the checksum member itself, which is why the stored value can be compared
    // with a fresh one without clearing it first.
    EXPECT_EQ(compute_checksum(b), b.checksum) << name;
    // The pretty writer has to give back the file byte for byte, so indentation, member order and
    // number format are all pinned by these fixtures.
    EXPECT_EQ(bundle_to_pretty(b), as_text(*text)) << name;
  }
}

TEST(Checksum, CanonicalFormOfAValue) {
  // The leading x shows that write_canonical appends to its output and does not replace it. Keys
  // are sorted at nested levels too, 1.0 keeps its fraction and é is written unescaped.
  std::string out = "x";
  write_canonical(json::parse(R"({"b":[1.0,{"z":null,"A":"é"}],"a":1})")->value, out);
  EXPECT_EQ(out, R"(x{"a":1,"b":[1.0,{"A":"é","z":null}]})");
}

// Builds one slot as JSON text. Arguments are spliced in without escaping, so they must already be
// valid inside JSON strings. rect holds x, y, w and h separated by commas: "0.5,0,0.5,1" gives x
// 0.5, y 0, w 0.5 and h 1.
std::string slot_json(std::string id, std::string role, std::string rect = "0.1,0.1,0.2,0.2",
                      std::string color = "#1a73e8", std::uint32_t page = 0) {
  std::string r[4];
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // For the fourth number no comma is found, and the resulting huge length makes substr take the
    // rest of the string.
    const std::size_t comma = rect.find(',', at);
    r[i] = rect.substr(at, comma - at);
    at = comma + 1;
  }
  return R"({"slot_id":")" + id + R"(","role_name":")" + role + R"(","page":)" +
         std::to_string(page) + R"(,"color":")" + color + R"(","rect_fraction":{"x":)" + r[0] +
         R"(,"y":)" + r[1] + R"(,"w":)" + r[2] + R"(,"h":)" + r[3] + "}}";
}

// head goes before the template and must end with a comma; tail goes after it and must begin with
// one. Only page 0 is declared, so a slot on another page is out of range.
std::string bundle_json(std::string slots, std::string head = "", std::string tail = "",
                        std::string id = "t1", std::string name = "Ad") {
  return "{" + head + R"("template":{"id":")" + id + R"(","name":")" + name +
         R"(","pages":[{"page":0,"w":595,"h":842}],"slots":[)" + slots + "]}" + tail + "}";
}

// Keeps only the codes, in the order reported, so the table checks both which findings occur and
// their sequence.
std::vector<std::string> codes(const Bundle& b) {
  std::vector<std::string> out;
  for (const ImportFinding& f : validate_bundle(b)) out.emplace_back(code(f));
  return out;
}

// A wrong kind ends the examination at once, and so does an invalid structure: neither row reports
// the missing checksum. A newer format version is only noted and the checks go on, which is why
// that row also reports its blank name.
TEST(Validation, ListsFindingsInTheirOrderAndStopsWhereTheBundleCannotBeExamined) {
  // A from-cert line should take its value from the certificate, so a stored custom_value counts
  // as a leak.
  const std::string line_cert =
      R"({"key":"name","source":"from-cert","custom_value":"X","enabled":true})";
  // Recognised as an e-mail line by its key alone; it carries no value.
  const std::string line_mail = R"({"key":"E-Posta","source":"custom","enabled":true})";
  // Returns an appearance member without a trailing comma. The rows insert it at index 1, just
  // inside the slot's opening brace, and add the comma themselves.
  const auto policy = [](std::string lines) {
    return R"("appearance":{"text_lines":[)" + lines +
           R"(],"layout":"image-left","image_ratio":40,"border":true})";
  };
  // Names and roles made of white space are invalid, but a template id of one space passes. A slot
  // may touch the page edge, as 0.5 + 0.5 does, while 0.5 + 0.5000001 or a zero width is out of
  // bounds. Colours need # and exactly six hex digits in either case.
  const struct {
    std::string bundle;
    std::vector<std::string> codes;
  } cases[] = {
      {bundle_json(slot_json("s", "r"), R"("kind":"kalvex.template",)"), {"wrong_kind"}},
      {bundle_json(slot_json("s", "r"), R"("format_version":3,)", "", "t1", " \u00a0"),
       {"future_format_version", "structure_invalid"}},
      {bundle_json(slot_json("s", "r"), "", "", " "), {"checksum_missing"}},
      {bundle_json(slot_json("s", "r"), "", "", ""), {"structure_invalid"}},
      {bundle_json(slot_json("", "r")), {"structure_invalid"}},
      {bundle_json(slot_json("s", " ")), {"structure_invalid"}},
      {bundle_json(slot_json("a", "r", "0.5,0,0.5,1") + "," +
                   slot_json("b", "r2", "0.5,0,0.5000001,1") + "," +
                   slot_json("c", "r3", "0,0,0,1")),
       {"slot_out_of_bounds", "slot_out_of_bounds", "checksum_missing"}},
      {bundle_json(slot_json("a", "r", "0.1,0.1,0.1,0.1", "#1A73E8") + "," +
                   slot_json("b", "r2", "0.1,0.1,0.1,0.1", "#1a73e") + "," +
                   slot_json("c", "r3", "0.1,0.1,0.1,0.1", "#1a73e8a") + "," +
                   slot_json("d", "r4", "0.1,0.1,0.1,0.1", "1a73e8") + "," +
                   slot_json("e", "r5", "0.1,0.1,0.1,0.1", "#1a73eg") + "," +
                   slot_json("f", "r6", "0.1,0.1,0.1,0.1", "#1a73e8", 4)),
       {"invalid_color", "invalid_color", "invalid_color", "invalid_color",
        "slot_page_out_of_range", "checksum_missing"}},
      {bundle_json(slot_json("a", "B") + "," + slot_json("b", "A") + "," + slot_json("c", "A") +
                   "," + slot_json("d", "B") + "," + slot_json("e", "A")),
       {"duplicate_role_name", "duplicate_role_name", "checksum_missing"}},
      {bundle_json(slot_json("a", "r").insert(1, policy(line_cert) + ",") + "," +
                       slot_json("b", "q").insert(1, policy(line_cert) + ","),
                   "",
                   R"(,"persons":[{"role_id":"p","role_name":"P",)" +
                       policy(line_mail + "," + line_mail) + "}]"),
       {"cert_value_stripped", "email_line_stripped", "checksum_missing"}},
      {bundle_json(slot_json("s", "r"), R"("checksum":"sha256:00",)"), {"checksum_mismatch"}},
  };
  // Repeats are reported once per name, not per slot: roles B, A, A, B, A give two findings. Leaks
  // are likewise one finding per kind for the whole bundle, even with two affected slots or two
  // e-mail lines.
  for (const auto& c : cases) EXPECT_EQ(codes(parse_ok(c.bundle)), c.codes) << c.bundle;
}

TEST(Validation, FindingsCarryTheirFieldsAndTurkishTexts) {
  // Slot b combines three faults: an undeclared page, a bad colour and a role already used by slot
  // a. Its rectangle covers the full page, which is allowed, so no bounds finding appears.
  Bundle b =
      parse_ok(bundle_json(slot_json("a", "A") + "," + slot_json("b", "A", "0,0,1,1", "red", 7),
                           R"("format_version":2,)"));
  // Storing the right checksum keeps checksum_missing and checksum_mismatch out of the list.
  b.checksum = compute_checksum(b);
  std::vector<std::string> texts;
  std::string objects;
  for (const ImportFinding& f : validate_bundle(b)) {
    texts.push_back(message_tr(f));
    // A fresh emitter for each finding gives separate objects; they are joined without commas, so
    // the result is not one JSON document.
    json::Emitter out(json::Emitter::Style::Compact);
    emit_finding(out, f);
    objects += out.take();
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "Paket daha yeni bir sürümle oluşturulmuş (v2 > v1); yine de içe aktarma denenecek",
                "'b' alanı pakette tanımlı olmayan 7. sayfayı gösteriyor",
                "'b' alanının rengi geçersiz: 'red'",
                "'A' rol adı şablonda birden fazla alanda kullanılıyor"}));
  EXPECT_EQ(objects, R"({"code":"future_format_version","found":2,"current":1})"
                     R"({"code":"slot_page_out_of_range","slot_id":"b","page":7})"
                     R"({"code":"invalid_color","slot_id":"b","color":"red"})"
                     R"({"code":"duplicate_role_name","role_name":"A"})");

  // A checksum differing only in letter case is a mismatch.
  std::string upper = b.checksum;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The loop also raised the prefix to upper case. Dropping its seven characters and adding it
  // back in lower case leaves the hex digits as the only difference.
  b.checksum = "sha256:" + upper.substr(7);
  const auto findings = validate_bundle(b);
  // Relies on the checksum finding being the last in the list. get_if returns null for another
  // kind of finding, hence the assertion before the fields are read.
  const auto* mismatch = std::get_if<finding::ChecksumMismatch>(&findings.back());
  ASSERT_NE(mismatch, nullptr);
  // Here expected is the value stored in the bundle and actual is the recomputed one.
  EXPECT_EQ(mismatch->expected, b.checksum);
  EXPECT_EQ(mismatch->actual, compute_checksum(b));
  EXPECT_EQ(message_tr(finding::WrongKind{"kalvex.template"}),
            "Bu bir Kalvex şablon dosyası değil (tür: 'kalvex.template')");
  EXPECT_EQ(message_tr(finding::StructureInvalid{"'' alanında kimlik/rol adı eksik"}),
            "Paket yapısı geçersiz: '' alanında kimlik/rol adı eksik");
}

TEST(Sanitize, ClearsCertificateValuesAndDropsEmailLinesOnly) {
  Bundle b;
  Slot slot;
  // The four lines cover a filled certificate value, a disabled e-mail line without a value, a
  // custom line that must survive and an e-mail key in capitals with a custom value.
  slot.appearance.text_lines = {{"name", appearance::TextSource::FromCert, "X", true},
                                {"mail", appearance::TextSource::FromCert, std::nullopt, false},
                                {"note", appearance::TextSource::Custom, "kalır", true},
                                {"EMAIL", appearance::TextSource::Custom, "a@b", true}};
  b.template_record.slots.push_back(slot);
  Person p;
  p.appearance.text_lines = slot.appearance.text_lines;
  b.persons.push_back(p);
  EXPECT_EQ(policy_leaks(slot.appearance.text_lines).cert_values, 1u);
  // Both e-mail lines count, whatever their source, enabled flag or letter case. The first of them
  // has no value, so it does not add to cert_values.
  EXPECT_EQ(policy_leaks(slot.appearance.text_lines).email_lines, 2u);
  // Slots and persons are both cleaned. The certificate line stays in place with its value
  // cleared, whereas e-mail lines are removed whole.
  sanitize_bundle(b);
  const std::vector<appearance::TextLine> expected = {
      {"name", appearance::TextSource::FromCert, std::nullopt, true},
      {"note", appearance::TextSource::Custom, "kalır", true}};
  EXPECT_EQ(b.template_record.slots[0].appearance.text_lines, expected);
  EXPECT_EQ(b.persons[0].appearance.text_lines, expected);
}

// Unknown keys are compared by value, so 1 and 1.0 differ even though they are numerically equal.
// Timestamps count as well: a change of updated_at alone makes two templates unequal.
TEST(TemplateContentEqual, EveryMemberCountsButKeptKeyOrderDoesNot) {
  const auto read = [](std::string_view text) {
    return *template_from_value(json::parse(text)->value);
  };
  const Template a = read(R"({"id":"t","name":"n","x":1,"y":2,"updated_at":"1"})");
  EXPECT_TRUE(
      template_content_equal(a, read(R"({"y":2,"x":1,"name":"n","id":"t","updated_at":"1"})")));
  EXPECT_FALSE(
      template_content_equal(a, read(R"({"id":"t","name":"n","x":1,"y":2,"updated_at":"2"})")));
  EXPECT_FALSE(
      template_content_equal(a, read(R"({"id":"t","name":"n","x":1.0,"y":2,"updated_at":"1"})")));
}

}  // namespace
}  // namespace kalvex::templates::bundle
