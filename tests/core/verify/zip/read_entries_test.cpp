/*
 * Damages small archives in one place at a time and checks the exact text the reader answers with.
 * failure_cases is the shared table: one test gives its files straight to read_entries, another
 * gives them to verify_file_with and expects the same text inside the report's note. The files
 * come mainly from writer::write, whose Archive records where the headers and the end record lie,
 * so a case can patch a field by offset. The remaining tests cover archives that must be accepted,
 * and how entry data is shared instead of copied.
 */
#include "core/verify/zip/read_entries.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/verify/entry/verify_file.hpp"
#include "core/verify/format/detect.hpp"
#include "tests/core/verify/zip/zip_writer.hpp"

namespace kalvex::verify::zip {
namespace {

namespace writer = testing::zip;
using writer::Archive;
using writer::Member;
using writer::put_u16;
using writer::put_u32;

// Field offsets in the headers.
constexpr std::size_t kCentralFlags = 8, kCentralMethod = 10, kCentralCrc = 16,
                      kCentralCompressed = 20, kCentralSize = 24, kCentralNameLength = 28,
                      kCentralLocalOffset = 42;
// kLocalName is also the length of the fixed local header: without extra fields, data starts at
// kLocalName plus the name length, which is 35 for "a.txt".
constexpr std::size_t kLocalMethod = 8, kLocalCrc = 14, kLocalSize = 22, kLocalName = 30;
// Counted from the signature of the end record, that is, from Archive::end.
constexpr std::size_t kEndCount = 10, kEndOffset = 16;

Bytes text(const std::string& s) { return to_bytes(s); }
Member stored(const std::string& name, const std::string& content) { return {name, text(content)}; }
// Method 8 makes write() deflate the content.
Member deflated(const std::string& name, const Bytes& content) { return {name, content, 8}; }

Bytes bytes_of(const Archive& a) { return a.bytes; }

// Sets a value in the central header of member i and in its local header.
void both(Archive& a, std::size_t i, std::size_t central, std::size_t local, std::uint32_t v,
          bool wide) {
  // The width must match the field: four bytes written to the two-byte method would also overwrite
  // the time field after it.
  const auto put = [&](std::size_t at) {
    wide ? put_u32(a.bytes, at, v) : put_u16(a.bytes, at, static_cast<std::uint16_t>(v));
  };
  // Both headers get the value because a difference between them is an error of its own and would
  // hide the one a case is after.
  put(a.central[i] + central);
  put(a.local[i] + local);
}

// One damaged file and the exact text expected for it. The file is a function, so it is built anew
// for each test that asks, and what names the case in the test output.
struct FailureCase {
  std::string what;
  std::function<Bytes()> file;
  std::string error;
};

// The expected texts also fix the order of the reader's checks: several files break more than one
// rule, and the text tells which check has to answer first.
std::vector<FailureCase> failure_cases() {
  std::vector<FailureCase> cases = {
      {"a short file", [] { return Bytes{0x50, 0x4B, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0}; },
       "ZIP dosyası çok kısa"},
      {"no end record", [] { return Bytes(100, 0); }, "ZIP central directory (EOCD) bulunamadı"},
      {"65,536 bytes after the end record",
       [] {
         Bytes b = writer::write({}).bytes;
         // The comment length is a 16-bit field, so an end record has at most 65,535 bytes behind
         // it. One more puts it out of reach of the search; the last test covers the longest
         // allowed distance.
         b.resize(b.size() + 65536, 'x');
         return b;
       },
       "ZIP central directory (EOCD) bulunamadı"},
      {"4,097 entries",
       [] {
         Archive a = writer::write({});
         // The directory is empty, so this text can come only if the count is judged before any
         // header is read.
         put_u16(a.bytes, a.end + kEndCount, 4097);
         return a.bytes;
       },
       "çok fazla ZIP girdisi (4097)"},
      {"a ZIP64 entry count",
       [] {
         Archive a = writer::write({});
         // 0xFFFF marks a count kept in a ZIP64 record. It is also larger than the refused 4,097,
         // so the marker has to be tested before the limit.
         put_u16(a.bytes, a.end + kEndCount, 0xFFFF);
         return a.bytes;
       },
       "ZIP64 arşivi desteklenmiyor"},
      {"a ZIP64 directory offset",
       [] {
         Archive a = writer::write({});
         put_u32(a.bytes, a.end + kEndOffset, 0xFFFFFFFF);
         return a.bytes;
       },
       "ZIP64 arşivi desteklenmiyor"},
      {"a directory beyond the file",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         // The directory is 51 bytes long, 46 plus 5 for the name. From end + 1 it would reach end
         // + 52, but the file stops at end + 22.
         put_u32(a.bytes, a.end + kEndOffset, static_cast<std::uint32_t>(a.end + 1));
         return a.bytes;
       },
       "central directory dosya sınırının dışında"},
      {"a cut central header",
       [] {
         Archive a = writer::write({});
         // One header is promised but the directory is empty: only the 22-byte end record follows
         // where 46 bytes are needed.
         put_u16(a.bytes, a.end + kEndCount, 1);
         return a.bytes;
       },
       "central directory header kesik"},
      {"a bad central signature",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         a.bytes[a.central[0]] = 'Q';
         return a.bytes;
       },
       "geçersiz central directory imzası"},
      {"an encrypted entry",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         // Bit 0 means encrypted, and 0x0800 is the UTF-8 flag write() sets anyway. The local
         // header keeps the old flags, so this check must come before the two headers are
         // compared.
         put_u16(a.bytes, a.central[0] + kCentralFlags, 0x0801);
         return a.bytes;
       },
       "şifreli ZIP girdisi desteklenmiyor"},
      {"a ZIP64 entry",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         put_u32(a.bytes, a.central[0] + kCentralCompressed, 0xFFFFFFFF);
         return a.bytes;
       },
       "ZIP64 girdisi desteklenmiyor"},
      {"536,870,913 bytes",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         // One byte over 512 MiB (536,870,912). The size is judged as declared; the file itself
         // holds a single byte of content.
         put_u32(a.bytes, a.central[0] + kCentralSize, 536'870'913);
         return a.bytes;
       },
       "ZIP girdisi çok büyük (536870913 bayt)"},
      {"two entries over 512 MiB",
       [] {
         Archive a = writer::write({stored("a.txt", "a"), stored("b.txt", "b")});
         // 300 MiB passes the limit for one entry; the two together declare 600 MiB, so the sum is
         // what gets refused.
         put_u32(a.bytes, a.central[0] + kCentralSize, 300u << 20);
         put_u32(a.bytes, a.central[1] + kCentralSize, 300u << 20);
         return a.bytes;
       },
       "ZIP toplam boyut sınırı aşıldı"},
      {"a name beyond the file",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         put_u16(a.bytes, a.central[0] + kCentralNameLength, 0xFFFF);
         return a.bytes;
       },
       "dosya adı dosya sınırının dışında"},
      {"a name with a line break",
       [] { return bytes_of(writer::write({stored("a\nb.txt", "a")})); }, "geçersiz ZIP girdi adı"},
      {"a name with a right-to-left override",
       [] { return bytes_of(writer::write({stored("a\u202Etxt.exe", "a")})); },
       "geçersiz ZIP girdi adı"},
      {"a duplicate name",
       [] {
         return bytes_of(writer::write({stored("a.txt", "a"), stored("a.txt", "b")}));
       },
       "yinelenen ZIP girdi adı: a.txt"},
      {"a high ratio",
       [] {
         Archive a = writer::write({deflated("a.txt", Bytes(1000, 0))});
         // Declares 17,825,792 bytes for a stream that holds 1000. If the ratio were not checked
         // before inflating, the text would report a size mismatch instead.
         both(a, 0, kCentralSize, kLocalSize, 17u << 20, true);
         return a.bytes;
       },
       "ZIP sıkıştırma oranı sınırı aşıldı"},
      {"a bad local header",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         a.bytes[a.local[0] + 1] = 'Q';
         return a.bytes;
       },
       "geçersiz local file header"},
      {"data past the end",
       [] {
         Archive a = writer::write({stored("a.txt", "abc")});
         // 18 is the compressed size in the local header. The stored sizes now differ too, 100000
         // against 3, but the bounds check has to answer first.
         both(a, 0, kCentralCompressed, 18, 100000, true);
         return a.bytes;
       },
       "girdi verisi dosya sınırının dışında"},
      {"another local name",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         a.bytes[a.local[0] + kLocalName] = 'b';
         return a.bytes;
       },
       "local file header central directory ile uyuşmuyor: a.txt"},
      {"another local size",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         put_u32(a.bytes, a.local[0] + kLocalSize, 2);
         return a.bytes;
       },
       "local file header central directory ile uyuşmuyor: a.txt"},
      {"a data descriptor with another CRC",
       [] {
         Member m = stored("a.txt", "abc");
         m.descriptor = true;
         Archive a = writer::write({m});
         // The descriptor after the data still holds the true CRC, so this shows that the reader
         // compares the descriptor with the central header.
         put_u32(a.bytes, a.central[0] + kCentralCrc, 1);
         return a.bytes;
       },
       "local file header central directory ile uyuşmuyor: a.txt"},
      {"an entry hidden in a gap",
       [] {
         Member hidden = stored("hidden.txt", "x");
         // Its local header and data are written between the other two entries, but no central
         // header points to them.
         hidden.listed = false;
         return bytes_of(writer::write({stored("a.txt", "a"), hidden, stored("b.txt", "b")}));
       },
       "ZIP girdileri çakışıyor veya arada tanımsız bayt var"},
      {"two entries sharing bytes",
       [] {
         // a.txt's data holds b.txt's local header and data; b.txt's central
         // header points there, inside a.txt.
         const Bytes inner = writer::write({stored("b.txt", "b")}).bytes;
         // Takes the 30-byte header, the 5-byte name and the 1 byte of data of b.txt as the
         // content of a.txt.
         Archive a = writer::write({{"a.txt", Bytes(inner.begin(), inner.begin() + kLocalName + 6)},
                                    stored("b.txt", "b")});
         // a.txt starts at 0, so this is 35, the first byte of its data. The header found there is
         // a valid one for b.txt, and only the overlap gives it away.
         put_u32(a.bytes, a.central[1] + kCentralLocalOffset,
                 static_cast<std::uint32_t>(a.local[0] + kLocalName + 5));
         return a.bytes;
       },
       "ZIP girdileri çakışıyor veya arada tanımsız bayt var"},
      {"bytes after the comment",
       [] {
         Bytes b = writer::write({stored("a.txt", "a")}, "note").bytes;
         // The end record declares a comment of 4 bytes and 5 follow. The record is still found,
         // and the extra byte counts as undefined.
         b.push_back('!');
         return b;
       },
       "ZIP girdileri çakışıyor veya arada tanımsız bayt var"},
      {"method 12",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         both(a, 0, kCentralMethod, kLocalMethod, 12, false);
         return a.bytes;
       },
       "desteklenmeyen sıkıştırma yöntemi (12)"},
      {"stored sizes that differ",
       [] {
         Archive a = writer::write({stored("a.txt", "abc")});
         // A stored entry has equal compressed and full sizes; here they are 3 and 4.
         both(a, 0, kCentralSize, kLocalSize, 4, true);
         return a.bytes;
       },
       "STORED girdide boyut tutarsızlığı"},
      {"a stream longer than declared",
       [] {
         Archive a = writer::write({deflated("a.txt", Bytes(200, 'z'))});
         // The stream holds 200 bytes, yet the text says 101: inflating stops one byte past the
         // declared size, so a false declaration cannot make the output grow.
         both(a, 0, kCentralSize, kLocalSize, 100, true);
         return a.bytes;
       },
       "inflate boyutu beyanla uyuşmuyor (101 ≠ 100)"},
      {"a stream shorter than declared",
       [] {
         Archive a = writer::write({deflated("a.txt", Bytes(200, 'z'))});
         // The stream ends before the declared size, so the text gives its true length.
         both(a, 0, kCentralSize, kLocalSize, 300, true);
         return a.bytes;
       },
       "inflate boyutu beyanla uyuşmuyor (200 ≠ 300)"},
      {"a broken stream",
       [] {
         Archive a = writer::write({deflated("a.txt", Bytes(200, 'z'))});
         // The first byte of the deflate stream. The low three bits of 0xFF are a final-block flag
         // and block type 3, which deflate reserves; the text after the colon is zlib's.
         a.bytes[a.local[0] + kLocalName + 5] = 0xFF;
         return a.bytes;
       },
       "inflate: invalid block type"},
      {"a wrong CRC",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         // With both headers agreeing on 1, only a sum computed over the data can find this.
         both(a, 0, kCentralCrc, kLocalCrc, 1, true);
         return a.bytes;
       },
       "CRC-32 uyuşmuyor: a.txt"},
      {"a Unicode Path field naming another file",
       [] {
         Member m = stored("META-INF/notes.txt", "unsigned copy");
         // The field carries the CRC of the stored name, so it is a valid field for this entry and
         // differs in nothing but the name.
         m.extra = writer::unicode_path_field("contract.txt", m.name);
         return bytes_of(writer::write({m}));
       },
       "ZIP girdisinin Unicode adı kayıtlı adından farklı: META-INF/notes.txt"},
      {"a field running past its block",
       [] {
         Member m = stored("a.txt", "a");
         // Field 0x0001 declares 9 bytes and 1 follows.
         m.extra = {0x01, 0x00, 0x09, 0x00, 0x00};
         return bytes_of(writer::write({m}));
       },
       "bozuk ZIP ek alanı: a.txt"},
      {"a block ending inside a field header",
       [] {
         Member m = stored("a.txt", "a");
         // A field header is 4 bytes, two for the id and two for the length; this block has 3.
         m.extra = {0x0a, 0x00, 0x00};
         return bytes_of(writer::write({m}));
       },
       "bozuk ZIP ek alanı: a.txt"},
      {"a central block beyond the file",
       [] {
         Archive a = writer::write({stored("a.txt", "a")});
         // 30 is the length of the extra block in the central header.
         put_u16(a.bytes, a.central[0] + 30, 0xFFFF);
         return a.bytes;
       },
       "bozuk ZIP ek alanı: a.txt"},
      {"a Unicode Path field in the local header only",
       [] {
         Member m = stored("META-INF/notes.txt", "unsigned copy");
         m.extra = writer::unicode_path_field("contract.txt", m.name);
         // The central header shows nothing unusual, so the local block has to be examined as
         // well.
         m.extra_in_central = false;
         return bytes_of(writer::write({m}));
       },
       "ZIP girdisinin Unicode adı kayıtlı adından farklı: META-INF/notes.txt"},
  };
  // Names an extractor would write somewhere else than they say.
  for (const std::string name :
       {"META-INF/../contract.txt", "./contract.txt", "data//a.txt", "data/./a.txt", "/etc/a.txt",
        "data\\a.txt", "C:a.txt", "..", ""}) {
    // The lambda runs after the loop has ended, so it captures the name by value. For the empty
    // name the expected text ends after the colon and space.
    cases.push_back({"the name '" + name + "'",
                     [name] { return bytes_of(writer::write({stored(name, "a")})); },
                     "güvenli olmayan ZIP girdi adı: " + name});
  }
  return cases;
}

TEST(ReadEntries, EachDamageGivesItsOwnText) {
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(c.what);
    const auto entries = read_entries(c.file());
    // Reading error() needs a failed result, so a file that is wrongly accepted ends the test
    // here; a wrong text lets the next cases run.
    ASSERT_FALSE(entries.has_value());
    EXPECT_EQ(display(entries.error()), c.error);
  }
}

// What verification makes of the same files: the reader's reason in the
// note, and nothing of the archive verified.
TEST(ReadEntries, EachDamageIsTheNoteOfTheVerifiedFile) {
  std::size_t containers = 0;
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(c.what);
    const Bytes file = c.file();
    // Some damage leaves a file that is not recognised as ZIP, and such a file never gets the
    // container note.
    if (format::detect_format(file) != format::DetectedFormat::Zip) continue;
    ++containers;
    const VerifyReport report = verify_file_with(file, std::nullopt, {}, 0);
    EXPECT_EQ(report.signature_count(), 0u);
    EXPECT_EQ(report.note, "ASiC/ZIP konteyneri okunamadı: " + c.error);
  }
  // Keeps the skip above from emptying the test: more than half of the cases must have been
  // compared.
  EXPECT_GT(containers, failure_cases().size() / 2);
}

TEST(ReadEntries, ReadsStoredDeflatedAndDescribedEntriesInCentralOrder) {
  Member described = deflated("META-INF/signature.xml", text("<x/>"));
  described.descriptor = true;
  Member bare_descriptor = stored("data/b.txt", "bbb");
  bare_descriptor.descriptor = true;
  // A descriptor may come with or without its signature, 16 or 12 bytes long; the entry before
  // this one has the longer form.
  bare_descriptor.descriptor_signature = false;
  const Bytes big(100000, 'q');
  // The archive is a temporary that is gone after this statement, so the checks below depend on
  // entries that own their data.
  const auto entries = read_entries(
      writer::write({stored("mimetype", "application/vnd.etsi.asic-e+zip"), described,
                     bare_descriptor, deflated("data/big.bin", big), stored("bad\xFFname", "")},
                    "a comment")
          .bytes);
  ASSERT_TRUE(entries.has_value()) << display(entries.error());
  ASSERT_EQ(entries->size(), 5u);
  EXPECT_EQ((*entries)[0].name, "mimetype");
  EXPECT_EQ((*entries)[1].data, text("<x/>"));
  EXPECT_EQ((*entries)[2].data, text("bbb"));
  EXPECT_EQ((*entries)[3].data, big);
  // 0xFF is never valid in UTF-8. The entry is kept and the byte becomes U+FFFD, unlike the
  // control characters refused above.
  EXPECT_EQ((*entries)[4].name, "bad\uFFFDname");
}

// Directory entries end in "/", and a Unicode Path field that repeats the
// stored name is what many writers add to every entry.
TEST(ReadEntries, TakesDirectoriesAndAUnicodePathOfTheStoredName) {
  Member named = stored("data/sözleşme.txt", "a");
  named.extra = writer::unicode_path_field(named.name, named.name);
  const auto entries =
      read_entries(writer::write({stored("META-INF/", ""), stored("data/", ""), named}).bytes);
  ASSERT_TRUE(entries.has_value()) << display(entries.error());
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[2].name, "data/sözleşme.txt");
}

// A stored entry is read where it lies, and a deflated one is inflated once:
// no entry's bytes are copied, however often they are read.
TEST(ReadArchive, HandsOutStoredEntriesInPlace) {
  // Kept in a variable because the stored entry points into these bytes.
  const Bytes file = writer::write({stored("data/a.bin", std::string(5000, 'a')),
                                    deflated("b.bin", Bytes(70000, 'b'))})
                         .bytes;
  const auto archive = read_archive(file);
  ASSERT_TRUE(archive.has_value()) << display(archive.error());
  ASSERT_EQ(archive->entries.size(), 2u);
  const ByteView in_place = archive->entries[0].data;
  // The whole range must lie inside the file's buffer, which a copy would not.
  EXPECT_GE(in_place.data(), file.data());
  EXPECT_LE(in_place.data() + in_place.size(), file.data() + file.size());
  // Copying the entry must share the inflated buffer, so both addresses are equal.
  const Entry copy = archive->entries[1];
  EXPECT_EQ(copy.data.view().data(), archive->entries[1].data.view().data());
  EXPECT_EQ(copy.data, Bytes(70000, 'b'));
}

TEST(ReadEntries, FindsTheEndRecordBehindTheLongestComment) {
  // An archive without entries is just the 22-byte end record, and reading it succeeds with an
  // empty list.
  const auto empty = read_entries(writer::write({}).bytes);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  // 65,535 is the most the 16-bit comment length can declare.
  const auto commented = read_entries(writer::write({}, std::string(65535, 'c')).bytes);
  ASSERT_TRUE(commented.has_value()) << display(commented.error());
  EXPECT_TRUE(commented->empty());
}

}  // namespace
}  // namespace kalvex::verify::zip
