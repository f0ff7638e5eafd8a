/*
 * Builds small PDF texts in memory, runs the discovery scan on them and compares what it reports
 * with hand-written expectations. The builders locate the signature value behind a placeholder and
 * then write the real offsets over that placeholder without changing the length. A table of cases
 * is compared by two flags per entry, and separate tests cover the views into the file and the
 * limit on entries. The later tests build whole documents with a form, where a signed field whose
 * value no paired range accounts for must still show up as an unreadable entry.
 */
#include "core/verify/pdf/discover.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "tests/support/pdf_builder.hpp"

namespace kalvex::verify::pdf {
namespace {

// Four numbers of ten digits and three spaces, 43 characters, the width the %010zu format gives
// for offsets below ten billion. Replacing it in place therefore moves nothing behind it.
constexpr std::string_view kRangeSlot = "0000000000 0000000000 0000000000 0000000000";
constexpr std::string_view kSig = "/Type /Sig /SubFilter /ETSI.CAdES.detached";
// The length byte 03 matches the three bytes after it, so the value is complete without padding.
constexpr std::string_view kCms = "3003020105";

// What a signature dictionary appended to a file looks like around its value.
struct Dictionary {
  std::string_view head = kSig;
  std::string_view hex = kCms;
  std::string_view tail = "";
  // Must end with the '<' that opens the value; cases vary the blanks in front of it.
  std::string_view key = "/Contents <";
  std::string_view eof = "%%EOF\n";  // after the dictionary
};

// Appends a signature dictionary whose /ByteRange signs the result from its
// first byte around the value; `adjust` may change the four numbers.
std::string append_signature(std::string file, const Dictionary& d = {},
                             void (*adjust)(std::size_t (&)[4]) = nullptr) {
  file += "\n7 0 obj\n<< " + std::string(d.head) + " /ByteRange [" + std::string(kRangeSlot) +
          "] " + std::string(d.key) + std::string(d.hex) + "> " + std::string(d.tail) +
          ">>\nendobj\n" + std::string(d.eof);
  // Searches from the back because file may already hold earlier signatures; the placeholder just
  // appended is the last one.
  const std::size_t slot = file.rfind(kRangeSlot);
  const std::size_t start = file.find('<', slot + kRangeSlot.size());
  const std::size_t end = file.find('>', start);
  // The signed ranges leave out the value with both its brackets. For signed_file() with the
  // defaults the value opens at 131 and closes at 142 in a file of 160 bytes, which gives 0 131
  // 143 17.
  std::size_t range[4] = {0, start, end + 1, file.size() - end - 1};
  // Changes only the numbers, after the layout is settled, so a case can make them disagree with
  // the bytes of the file.
  if (adjust) adjust(range);
  char text[kRangeSlot.size() + 1];
  std::snprintf(text, sizeof text, "%010zu %010zu %010zu %010zu", range[0], range[1], range[2],
                range[3]);
  file.replace(slot, kRangeSlot.size(), text);
  return file;
}

std::string signed_file(const Dictionary& d = {}, void (*adjust)(std::size_t (&)[4]) = nullptr) {
  return append_signature("%PDF-1.7\n", d, adjust);
}

struct Expected {
  bool readable = true;
  bool is_doc_timestamp = false;
  bool operator==(const Expected&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Expected; without it a failure would print raw bytes.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{readable=" << e.readable << " ts=" << e.is_doc_timestamp << "}";
}

// Keeps the order of the entries and copies out only flags, so the result holds no view into file.
std::vector<Expected> summary(std::string_view file) {
  std::vector<Expected> out;
  for (const SignatureEntry& entry : discover_signatures(as_bytes(file)).entries) {
    if (const auto* s = std::get_if<SignatureInstance>(&entry)) {
      out.push_back({true, s->is_doc_timestamp});
    } else {
      out.push_back({false, std::get<UnreadableSignature>(entry).is_doc_timestamp});
    }
  }
  return out;
}

// Fills the one /ByteRange placeholder of a built file so that it signs the
// file around its /Contents value.
std::string with_ranges(std::string file) {
  // The placeholder has to be there, since a failed search ends in replace throwing
  // std::out_of_range. The value is looked up behind it, so an earlier /Contents is passed over.
  const std::size_t slot = file.find(kRangeSlot);
  const std::size_t start = file.find('<', file.find("/Contents", slot));
  const std::size_t end = file.find('>', start);
  char text[kRangeSlot.size() + 1];
  std::snprintf(text, sizeof text, "%010zu %010zu %010zu %010zu", std::size_t{0}, start, end + 1,
                file.size() - end - 1);
  file.replace(slot, kRangeSlot.size(), text);
  return file;
}

TEST(DiscoverSignatures, PairsValuesWithRangesAndTellsWhichSignTheirRevision) {
  const Expected signature{true, false};
  const Expected stamp{true, true};
  const Expected unreadable{false, false};
  struct Case {
    std::string name;
    std::string file;
    std::vector<Expected> expected;
  };
  const std::string once = signed_file();
  // The altered ranges show the line between an unreadable entry and none. Starting at 1 with one
  // byte less still ends the first range at 131, where the value opens, and gives an unreadable
  // entry. Ending it at 132 meets no value and gives no entry.
  const Case cases[] = {
      {"one signature over the whole file", once, {signature}},
      {"no blank before the value", signed_file({.key = "/Contents<"}), {signature}},
      {"a line break and a tab before the value",
       signed_file({.key = "/Contents\r\n\t<"}),
       {signature}},
      {"upper-case hex and zero padding", signed_file({.hex = "30030201AB0000"}), {signature}},
      {"the end of file marker with CR LF", signed_file({.eof = "%%EOF\r\n"}), {signature}},
      {"the end of file marker with CR", signed_file({.eof = "%%EOF\r"}), {signature}},
      {"document timestamp named before the value",
       signed_file({.head = "/Type /DocTimeStamp /SubFilter /ETSI.RFC3161"}),
       {stamp}},
      {"document timestamp named after the value",
       signed_file({.head = "/Type /Sig", .tail = "/SubFilter /ETSI.RFC3161 "}),
       {stamp}},
      {"named after a nested dictionary",
       signed_file(
           {.head = "/Type /Sig", .tail = "/Prop_Build << /App << /Name /X >> >> /DocTimeStamp "}),
       {stamp}},
      {"named only in an earlier dictionary",
       append_signature("%PDF-1.7\n<< /Type /DocTimeStamp >>\n"),
       {signature}},
      {"a later signature", append_signature(once), {signature, signature}},
      {"the same array twice is one signature",
       once + once.substr(once.find("/ByteRange")),
       {signature}},
      {"bytes behind the CMS that are not zero",
       signed_file({.hex = "300302010500ff"}),
       {unreadable}},
      {"a value that is not a SEQUENCE", signed_file({.hex = "0000000000"}), {unreadable}},
      {"an empty value", signed_file({.hex = ""}), {unreadable}},
      {"a truncated CMS", signed_file({.hex = "30050201"}), {unreadable}},
      {"no end of file marker at the end of the range", signed_file({.eof = ""}), {unreadable}},
      {"the first range does not start at 0",
       signed_file({}, [](std::size_t(&r)[4]) { r[0] = 1, r[1] -= 1; }),
       {unreadable}},
      {"the second range starts after a gap",
       signed_file({}, [](std::size_t(&r)[4]) { r[2] += 1, r[3] -= 1; }),
       {unreadable}},
      {"a space in the hex digits", signed_file({.hex = "3003 020105"}), {}},
      {"a line break in the hex digits", signed_file({.hex = "300302\n0105"}), {}},
      {"an odd number of hex digits", signed_file({.hex = "300302010"}), {}},
      {"no value where the first range ends",
       signed_file({}, [](std::size_t(&r)[4]) { r[1] += 1; }),
       {}},
      {"a second range past the end of the file",
       signed_file({}, [](std::size_t(&r)[4]) { r[3] += 1; }),
       {}},
      {"a second range inside the value",
       signed_file({}, [](std::size_t(&r)[4]) { r[2] -= 2; }),
       {}},
      {"a second range beyond 64 bits",
       signed_file({}, [](std::size_t(&r)[4]) { r[3] = SIZE_MAX; }),
       {}},
      {"no signature at all", "%PDF-1.7\n1 0 obj << /Contents <00> >> endobj\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(summary(c.file), c.expected) << c.name;
}

TEST(DiscoverSignatures, HoldsTheDecodedValueAndTheSignedRangesAsViews) {
  const std::string file = signed_file({.hex = "30030201050000"});
  const PdfSignatures found = discover_signatures(as_bytes(file));
  ASSERT_EQ(found.entries.size(), 1u);
  const auto& s = std::get<SignatureInstance>(found.entries[0]);
  EXPECT_EQ(*s.cms_der, (Bytes{0x30, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00}));
  // The ten characters before '<' in the search text are skipped, so start is the offset of the
  // bracket itself and the first range ends just before it.
  const std::size_t start = file.find("/Contents <") + 10;
  const std::size_t after = file.find('>', start) + 1;
  EXPECT_EQ(s.byte_range, (std::array<std::uint64_t, 4>{0, start, after, file.size() - after}));
  // Equal addresses show that the range is a view and not a copy, so file must outlive found.
  EXPECT_EQ(s.signed_content[0].data(), as_bytes(file).data());
  EXPECT_EQ(as_text(s.signed_content[0]), file.substr(0, start));
  EXPECT_EQ(as_text(s.signed_content[1]), file.substr(after));
  EXPECT_EQ(s.coverage, Coverage::CoversEof);
}

TEST(DiscoverSignatures, KeepsTheFirstHundredEntriesAndSaysHowManyThereWere) {
  std::string file = "%PDF-1.7\n";
  for (int i = 0; i < 150; ++i) file = append_signature(std::move(file));
  const PdfSignatures found = discover_signatures(as_bytes(file));
  EXPECT_EQ(found.found, 150u);
  ASSERT_EQ(found.entries.size(), kMaxEntries);
  EXPECT_EQ(found.note, "Dosyada 150 imza bulundu; yalnızca ilk 100 imza doğrulandı.");
  // The file does not load, so no revision before the end can be compared.
  EXPECT_EQ(std::get<SignatureInstance>(found.entries[0]).coverage, Coverage::UnmanagedChange);

  // Exactly at the limit nothing is left out and no note is set. The last entry is the newest
  // signature, whose range reaches the end of the file.
  std::string hundred = "%PDF-1.7\n";
  for (int i = 0; i < 100; ++i) hundred = append_signature(std::move(hundred));
  const PdfSignatures all = discover_signatures(as_bytes(hundred));
  EXPECT_EQ(all.entries.size(), 100u);
  EXPECT_FALSE(all.note);
  EXPECT_EQ(std::get<SignatureInstance>(all.entries[99]).coverage, Coverage::CoversEof);
}

TEST(SignatureFields, EveryValueNoSignatureStandsForIsAnUnreadableEntryInTreeOrder) {
  const std::string file = testing::build_pdf({
      "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R 6 0 R 9 0 R 10 0 R 11 0 R 12 0 R]>>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>", "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>",
      "<</FT/Sig/T(a)/V 5 0 R>>",                             // 4: no /ByteRange, no /Contents
      "<</Type/Sig/Filter/Adobe.PPKLite>>",                   // 5
      "<</FT/Sig/T(parent)/Kids[7 0 R]>>",                    // 6: the kind passes to its kids
      "<</T(child)/Parent 6 0 R/V 8 0 R>>",                   // 7
      "<</Type/DocTimeStamp/ByteRange null/Contents null>>",  // 8
      "<</FT/Sig/T(loop)/Kids[9 0 R 6 0 R]>>",                // 9: kids seen before or itself
      "<</FT/Tx/T(text)/V(not a signature)>>",                // 10
      "<</FT/Sig/T(same value)/V 5 0 R>>",                    // 11: a value already reported
      "<</FT/Sig/T(empty)/V null>>",                          // 12: not signed
  });
  // The first entry is object 5, reached through field 4, and the second is object 8, reached
  // through the parent field 6. The repeated kids, the text field, the repeated value and the null
  // value add nothing.
  EXPECT_EQ(summary(file), (std::vector<Expected>{{false, false}, {false, true}}));
}

TEST(SignatureFields, TheValueDictionaryNamesTheKindOfTheSignatureItIs) {
  // "/DocTime#53tamp" is the name DocTimeStamp, which the raw bytes do not spell.
  const std::string file = with_ranges(testing::build_pdf({
      "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R]>>>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>",
      "<</FT/Sig/T(stamp)/V 5 0 R>>",
      "<</Type/DocTime#53tamp/ByteRange [" + std::string(kRangeSlot) + "]/Contents <3003020105>>>",
  }));
  // One entry and not two: the scanned pair and the field's value are the same signature.
  EXPECT_EQ(summary(file), (std::vector<Expected>{{true, true}}));
}

// A forged /ByteRange that no scan can pair, in a file whose cross-reference
// is damaged, still shows that the file is signed: its field's /V is an
// unreadable entry.
TEST(SignatureFields, AFieldWhoseValueCannotBeReadIsAnUnreadableEntry) {
  const auto file = [](std::string_view range) {
    return testing::build_pdf({
        "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[4 0 R]>>>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Annots[4 0 R]>>",
        "<</FT/Sig/T(sig)/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/P 3 0 R/V 5 0 R>>",
        "<</Type/Sig/SubFilter/ETSI.CAdES.detached/ByteRange [" + std::string(range) +
            "]/Contents <3003020105>>>",
    });
  };
  const auto damaged = [](std::string pdf) {
    // Skips the ten characters of the keyword line and overwrites the first digit of the offset,
    // so that 412 would become 912. The length stays the same.
    pdf.replace(pdf.rfind("startxref\n") + 10, 1, "9");
    return pdf;
  };
  const std::string huge = "0 18446744073709551615 0 0";
  // 2 to the power of 63, one more than a signed 64-bit integer can hold, though an unsigned one
  // still can.
  const std::string beyond = "0 9223372036854775808 0 0";
  const struct {
    std::string name;
    std::string pdf;
  } cases[] = {
      {"a range past 64 bits", file(huge)},
      {"a range past 64 bits, the cross-reference damaged", damaged(file(huge))},
      {"a range past a PDF integer, the cross-reference damaged", damaged(file(beyond))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary(c.pdf), (std::vector<Expected>{{false, false}})) << c.name;
  }
}

}  // namespace
}  // namespace kalvex::verify::pdf
