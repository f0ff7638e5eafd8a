/*
 * Checks how `Document` loads PDFs and hands out their objects. Some inputs are fixture files read
 * by `parse_file`; the rest are assembled in memory by `testing::build_pdf`, with `stream` and
 * `with_revision` supplying the parts it is not given. Each test parses such bytes, then looks
 * objects up by `Ref` and compares the typed value inside. Object numbers in the tests follow from
 * the order of the bodies passed to `build_pdf`, so reordering those bodies changes what the
 * lookups mean.
 */
#include "platform/pdf/document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <variant>

#include "tests/support/fixtures.hpp"
#include "tests/support/inflating_stream.hpp"
#include "tests/support/pdf_builder.hpp"

namespace kalvex::pdf {
namespace {

// `bytes` is destroyed on return while the document lives on in the caller, so this relies on
// `parse` keeping what it needs; that is why it does not use `parse_borrowed`.
Document parse_file(const std::string& name) {
  const Bytes bytes = testing::read_file(testing::pdf_fixtures() / name);
  auto doc = Document::parse(bytes);
  EXPECT_TRUE(doc) << name << ": " << (doc ? "" : doc.error().text);
  return std::move(*doc);
}

// The same expectations run over both fixtures, so the two must keep matching content: four pages,
// the second of them turned by 90 degrees.
TEST(PdfDocument, ReadsTrailerPagesAndObjectsOfClassicAndStreamCrossReferences) {
  for (const char* name : {"rotated.pdf", "xref-stream.pdf"}) {
    const Document doc = parse_file(name);
    const Ref* root = doc.trailer().find("Root")->get<Ref>();
    ASSERT_NE(root, nullptr) << name;
    auto pages = doc.pages();
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 4u) << name;
    auto page = doc.object((*pages)[1]);
    ASSERT_TRUE(page);
    const Dict* dict = page->dict();
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(*dict->find("Rotate")->get<std::int64_t>(), 90) << name;
    EXPECT_EQ(dict->find("Type")->get<Name>()->bytes, "Page");
    // References inside an object stay references.
    EXPECT_NE(dict->find("Parent")->get<Ref>(), nullptr);
    EXPECT_FALSE(doc.is_encrypted());
    EXPECT_GE(doc.highest_object_number(), 8u);
  }
}

// The first page has generation 1 in this fixture, and the field's `P` entry has to report that
// same generation instead of falling back to 0.
TEST(PdfDocument, KeepsGenerationsAndDecodesHexStrings) {
  const Document doc = parse_file("form.pdf");
  auto pages = doc.pages();
  ASSERT_TRUE(pages);
  EXPECT_EQ((*pages)[0].generation, 1);
  auto field = doc.object(Ref{8, 0});
  ASSERT_TRUE(field);
  const Dict& dict = *field->dict();
  EXPECT_EQ(dict.find("T")->get<String>()->bytes, "Kalvex_Signature_4");
  EXPECT_EQ(dict.find("P")->get<Ref>()->generation, 1);
}

TEST(PdfDocument, FlagsEncryptionAndRefusesNonPdf) {
  EXPECT_TRUE(parse_file("encrypted.pdf").is_encrypted());
  const Bytes garbage = to_bytes("this is not a PDF at all");
  auto doc = Document::parse(garbage);
  ASSERT_FALSE(doc);
  EXPECT_FALSE(doc.error().text.empty());
}

TEST(PdfDocument, ResolveFollowsReferencesAndGivesNothingUsableForMissingObjects) {
  // The bodies become objects 1, 2 and 3 in this order, which the references between them depend
  // on. Object 9 therefore does not exist.
  const std::string pdf =
      testing::build_pdf({"<</Type/Catalog/Pages 2 0 R>>",
                          "<</Type/Pages/Kids[]/Count 0/MediaBox 3 0 R>>", "[0 0 612 792.5]"});
  auto doc = Document::parse(as_bytes(pdf));
  ASSERT_TRUE(doc) << doc.error().text;
  const Value pages = doc->resolve(Value{Ref{2, 0}});
  ASSERT_NE(pages.dict(), nullptr);
  // `MediaBox` is stored as the reference `3 0 R`, so `find` alone would give a `Ref`; `resolve`
  // takes it on to the array, whose last element is 792.5.
  const Value box = doc->resolve(*pages.dict()->find("MediaBox"));
  ASSERT_NE(box.get<Array>(), nullptr);
  double top = 0;
  EXPECT_TRUE((*box.get<Array>())[3].number(top));
  EXPECT_FLOAT_EQ(top, 792.5f);
  // `resolve` returns a plain `Value` with no error to test, so a dangling reference shows up as a
  // value that is neither a dictionary nor an array.
  const Value missing = doc->resolve(Value{Ref{9, 0}});
  EXPECT_EQ(missing.dict(), nullptr);
  EXPECT_EQ(missing.get<Array>(), nullptr);
}

// Builds a stream object's body around the given dictionary entries. `Length` counts the data
// alone, without the newline before `endstream`: the 23 bytes of "hello hello hello hello" give
// `/Length 23`.
std::string stream(std::string_view dict, std::string_view data) {
  return "<<" + std::string(dict) + "/Length " + std::to_string(data.size()) + ">>\nstream\n" +
         std::string(data) + "\nendstream";
}

TEST(PdfDocument, StreamDataDecodesWhatItCanAndStopsAtTheCallersLimit) {
  const std::string hello = "hello hello hello hello";
  // Inflates to 1 MiB of zero bytes, the size that the two deflated cases below sit on either side
  // of.
  const Bytes deflated = testing::zlib_of_zeros(1);
  const std::string pdf = testing::build_pdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[]/Count 0>>",
      stream("/Filter/ASCIIHexDecode", "68656c6c6f>"),
      stream("/Filter/Foo", hello),
      stream("/Filter/FlateDecode", "not a zlib stream"),
      stream("/Filter/FlateDecode", as_text(deflated)),
  });
  auto doc = Document::parse(as_bytes(pdf));
  ASSERT_TRUE(doc) << doc.error().text;
  // The alternative held in `expected` selects the check: a string means the call succeeds with
  // that data, an `ErrorKind` means it fails that way.
  struct Case {
    std::string name;
    std::uint32_t object;
    std::size_t max_size;
    std::variant<std::string, ErrorKind> expected;
  };
  const std::size_t mebibyte = std::size_t{1} << 20;
  // Objects 3 to 6 are the four streams above. The limit is inclusive and counts the bytes handed
  // back: "68656c6c6f>" is stored as 11 bytes but passes at 5, the length of "hello". Data
  // returned as stored obeys it too, so 23 bytes are refused at 22.
  const Case cases[] = {
      {"decoded", 3, 5, "hello"},
      {"an unknown filter gives the data as stored", 4, 100, hello},
      {"so does data the filter cannot decode", 5, 100, "not a zlib stream"},
      {"deflated, up to the limit", 6, mebibyte, std::string(mebibyte, '\0')},
      {"decoded past the limit", 6, mebibyte - 1, ErrorKind::TooLarge},
      {"stored past the limit", 4, hello.size() - 1, ErrorKind::TooLarge},
      {"not a stream", 2, 100, ErrorKind::Stream},
  };
  for (const Case& c : cases) {
    const auto data = doc->stream_data(Ref{c.object, 0}, c.max_size);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      ASSERT_TRUE(data) << c.name << ": " << data.error().text;
      EXPECT_EQ(as_text(*data), *text) << c.name;
    } else {
      ASSERT_FALSE(data) << c.name;
      EXPECT_EQ(data.error().kind, std::get<ErrorKind>(c.expected)) << c.name;
    }
  }
  EXPECT_EQ(doc->stream_data(Ref{3, 0}, 4).error().text, "stream 3 0 R holds more than 4 bytes");
}

// A megabyte of input that inflates to a gibibyte is refused after the first
// 16 MiB, not decoded whole.
TEST(PdfDocument, StreamDataRefusesAnInflatingStreamAtTheLimit) {
  const Bytes deflated = testing::zlib_of_zeros(1024);
  const std::string pdf =
      testing::build_pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>",
                          stream("/Filter/FlateDecode", as_text(deflated))});
  auto doc = Document::parse_borrowed(as_bytes(pdf));
  ASSERT_TRUE(doc) << doc.error().text;
  const auto data = doc->stream_data(Ref{3, 0}, std::size_t{16} << 20);
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().kind, ErrorKind::TooLarge);
}

// `base` with one more section that redefines object 2 as `body`.
std::string with_revision(const std::string& base, const std::string& body) {
  // Skips the nine letters of the last `startxref` and its newline to reach the offset, where
  // `stoul` stops at the end of the digits. The new trailer's `Prev` carries this offset, linking
  // the new section to the old table.
  const std::size_t prev = std::stoul(base.substr(base.rfind("startxref") + 10));
  // The new object begins right where `base` ends. Nothing in `base` is altered, so its old
  // offsets stay valid and cutting the file at this length gives back the earlier revision.
  const std::size_t at = base.size();
  std::string out = base + "2 0 obj\n" + body + "\nendobj\n";
  const std::size_t xref_at = out.size();
  char row[32];
  // A cross-reference row must be exactly 20 bytes: ten digits, a space, five digits, a space, the
  // letter, then a space and a newline. Without the trailing space the row would be one byte
  // short.
  std::snprintf(row, sizeof(row), "%010zu 00000 n \n", at);
  // The subsection header `2 1` means one entry starting at object 2. `Size 4` and `Root 1 0 R`
  // are fixed, so `base` must hold objects 1 to 3 with the catalog first.
  out += "xref\n2 1\n" + std::string(row) + "trailer\n<</Size 4/Root 1 0 R/Prev " +
         std::to_string(prev) + ">>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return out;
}

TEST(PdfDocument, GivesCrossReferenceEntriesAndLoadsAPrefixAsItsEarlierRevision) {
  const std::string base = testing::build_pdf(
      {"<</Type/Catalog/Pages 3 0 R>>", "(first)", "<</Type/Pages/Kids[]/Count 0>>"});
  const std::string file = with_revision(base, "(second)");
  auto whole = Document::parse_borrowed(as_bytes(file));
  auto signed_part = Document::parse_borrowed(as_bytes(file).first(base.size()));
  ASSERT_TRUE(whole && signed_part);
  EXPECT_EQ(whole->object(Ref{2, 0})->get<String>()->bytes, "second");
  EXPECT_EQ(signed_part->object(Ref{2, 0})->get<String>()->bytes, "first");
  for (const auto* doc : {&*whole, &*signed_part}) {
    // Three entries for a table of four rows: the free entry of object 0 is not listed, so index 0
    // is object 1 and index 1 is object 2.
    ASSERT_EQ(doc->xref().size(), 3u);
    for (const XrefEntry& entry : doc->xref()) {
      EXPECT_EQ(entry.kind, XrefKind::Uncompressed);
      // An entry's offset must land on the object's own header, such as "2 0 obj". Both documents
      // can be checked against `file` because the shorter one is its prefix.
      const std::string head = std::to_string(entry.ref.number) + " 0 obj";
      EXPECT_EQ(file.substr(entry.offset, head.size()), head);
    }
  }
  // Only object 2 was redefined, so its entry differs between the revisions while object 1 keeps
  // the entry inherited through `Prev`.
  EXPECT_NE(whole->xref()[1], signed_part->xref()[1]);
  EXPECT_EQ(whole->xref()[0], signed_part->xref()[0]);

  const Document streams = parse_file("xref-stream.pdf");
  EXPECT_TRUE(std::ranges::any_of(streams.xref(), [](const XrefEntry& e) {
    return e.kind == XrefKind::Compressed && e.stream_number != 0;
  }));
}

TEST(PdfDocument, SaysWhenLoadingNeededRepairAndRefusesObjectRepairWhenAsked) {
  const std::string sound = testing::build_pdf(
      {"<</Type/Catalog/Pages 3 0 R>>", "(first)", "<</Type/Pages/Kids[]/Count 0>>"});
  EXPECT_FALSE(Document::parse(as_bytes(sound))->repaired());

  std::string bad_startxref = sound;
  // Overwrites the first three digits of the final offset, so the table is no longer where the
  // file says. The length stays the same and the objects themselves are untouched, which is what
  // lets the repair recover "first".
  bad_startxref.replace(bad_startxref.rfind("startxref") + 10, 3, "999");
  auto repaired = Document::parse(as_bytes(bad_startxref));
  ASSERT_TRUE(repaired) << repaired.error().text;
  EXPECT_TRUE(repaired->repaired());
  EXPECT_EQ(repaired->object(Ref{2, 0})->get<String>()->bytes, "first");

  // Object 2's entry points one byte past its start: only a repair finds it.
  std::string moved = sound;
  // Finds the row of object 2: 9 is the length of "xref\n0 4\n" and 20 that of object 0's row,
  // which leads to the start of object 1's row; the next newline ends that one.
  const std::size_t row = moved.find("\n", moved.find("xref\n0 4\n") + 9 + 20) + 1;
  const std::size_t offset = std::stoul(moved.substr(row, 10));
  char shifted[11];
  // Written with the same ten digits, so the replacement moves nothing else in the file. The
  // buffer holds those digits and the terminator.
  std::snprintf(shifted, sizeof shifted, "%010zu", offset + 1);
  moved.replace(row, 10, shifted);
  auto allowed = Document::parse_borrowed(as_bytes(moved));
  auto refused = Document::parse_borrowed(as_bytes(moved), ObjectRepair::Refused);
  ASSERT_TRUE(allowed && refused);
  // The table itself is intact, so loading needs no repair; the wrong offset matters only once
  // object 2 is read.
  EXPECT_FALSE(refused->repaired());
  auto found = allowed->object(Ref{2, 0});
  ASSERT_TRUE(found && found->get<String>());
  EXPECT_EQ(found->get<String>()->bytes, "first");
  // Unrepaired, the object reads as nothing at all.
  auto unread = refused->object(Ref{2, 0});
  EXPECT_TRUE(!unread || unread->get<Null>());
}

}  // namespace
}  // namespace kalvex::pdf
