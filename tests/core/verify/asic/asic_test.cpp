/*
 * Covers three layers of ASiC container checking: sorting entries by name, finding the data file a
 * signature's URI refers to, and verify_asic, which turns a whole container into a report. The
 * containers are lists of zip entries built in memory, so no archive is read. The verify_asic
 * cases stop at a layout note or at a CMS that cannot be read; none of them reaches a valid
 * signature.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/verify/asic/entry_class.hpp"
#include "core/verify/asic/resolve_uri.hpp"
#include "core/verify/asic/verify_asic.hpp"

namespace kalvex::verify::asic {
namespace {

// The directory META-INF/ and the name mimetype match in exact case, while the file name inside
// META-INF matches in either case. So META-INF/x.P7s is a signature, but meta-inf/sig.p7s is
// ordinary data. ../evil.txt counts as data too: this step does not judge paths, and refusing such
// a reference is left to resolve_asic_uri.
TEST(ClassifyEntry, DecidesByTheNameAlone) {
  const struct {
    std::string_view name;
    EntryClass expected;
  } cases[] = {
      {"META-INF/signature.p7s", EntryClass::CadesSignature},
      {"META-INF/SIGNATURE.P7S", EntryClass::CadesSignature},
      {"META-INF/x.P7s", EntryClass::CadesSignature},
      {"META-INF/signatures.XML", EntryClass::XadesSignature},
      {"META-INF/mySignature001.xml", EntryClass::XadesSignature},
      {"META-INF/sub/SIGNATURES.xml", EntryClass::XadesSignature},
      {"META-INF/manifest.xml", EntryClass::Ignored},
      {"META-INF/ASiCManifest.xml", EntryClass::Ignored},
      {"META-INF/signature.xml.bak", EntryClass::Ignored},
      {"META-INF/", EntryClass::Ignored},
      {"mimetype", EntryClass::Ignored},
      {"data/", EntryClass::Ignored},
      {"meta-inf/sig.p7s", EntryClass::DataFile},
      {"Meta-Inf/signatures.xml", EntryClass::DataFile},
      {"MIMETYPE", EntryClass::DataFile},
      {"signature.p7s", EntryClass::DataFile},
      {"data/a.txt", EntryClass::DataFile},
      {"../evil.txt", EntryClass::DataFile},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_entry(c.name), c.expected) << c.name;
}

TEST(ResolveAsicUri, ResolvesOnlyPlainRelativeNamesOfDataFiles) {
  // For x:a, data%2Fa.txt, ../a.txt and /data/a.txt an entry with exactly that name exists. Their
  // refusal below therefore comes from the form of the URI and not from a failed lookup.
  const zip::Entry a{"data/a.txt", to_bytes("A")};
  const zip::Entry twin{"data/a.txt", to_bytes("second")};
  const zip::Entry odd{"x:a", to_bytes("colon")};
  const zip::Entry percent{"data%2Fa.txt", to_bytes("percent")};
  const zip::Entry parent{"../a.txt", to_bytes("parent")};
  const zip::Entry absolute{"/data/a.txt", to_bytes("absolute")};
  // Holds pointers to the locals above, so those must outlive it. The order matters as well: a
  // stands before twin, and the first match wins.
  const std::vector<const zip::Entry*> data = {&a, &twin, &odd, &percent, &parent, &absolute};
  const struct {
    std::string_view uri;
    std::optional<std::string_view> bytes;
  } cases[] = {
      {"data/a.txt", "A"},  // the first of two entries so named
      {"", std::nullopt},
      {"./data/a.txt", std::nullopt},
      {"data%2Fa.txt", std::nullopt},
      {"/data/a.txt", std::nullopt},
      {"x:a", std::nullopt},
      {"../a.txt", std::nullopt},
      {"data\\a.txt", std::nullopt},
      {"file://data/a.txt", std::nullopt},
      {"DATA/A.TXT", std::nullopt},
      {"data/b.txt", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = resolve_asic_uri(data, c.uri);
    // A row without bytes expects a refusal, and there is nothing to dereference after it.
    if (!c.bytes) {
      EXPECT_FALSE(got) << c.uri;
      continue;
    }
    ASSERT_TRUE(got) << c.uri;
    EXPECT_EQ(as_text(*got), *c.bytes) << c.uri;
  }
}

// Every reference to a data file reads the entry itself, not a copy of it.
TEST(ResolveAsicUri, HandsOutTheEntryItself) {
  // One MiB of data. Comparing addresses rather than contents is what shows that no copy was made,
  // since a copy would have equal bytes at another address.
  const zip::Entry big{"data/big.bin", Bytes(1 << 20, 'x')};
  const std::vector<const zip::Entry*> data = {&big};
  const auto first = resolve_asic_uri(data, "data/big.bin");
  const auto second = resolve_asic_uri(data, "data/big.bin");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->view().data(), big.data.view().data());
  EXPECT_EQ(second->view().data(), big.data.view().data());
}

// Containers without a signature to verify, or whose XAdES file holds none
// or several (the layouts with sound signatures are run through verify-file).
TEST(VerifyAsic, UnsupportedLayoutsAndEmptyOnesGiveTheirNotes) {
  const zip::Entry mimetype{"mimetype", to_bytes("application/vnd.etsi.asic-e+zip")};
  const zip::Entry manifest{"META-INF/manifest.xml", to_bytes("<manifest/>")};
  const zip::Entry a{"a.txt", to_bytes("A")};
  const zip::Entry b{"b.txt", to_bytes("B")};
  const zip::Entry p7s{"META-INF/signature.p7s", to_bytes("\x30\x00")};
  const zip::Entry xades{"META-INF/signatures.xml", to_bytes("<root><child/></root>")};
  const zip::Entry broken_xades{"META-INF/signatures.xml", to_bytes("<a><b></a>")};
  // Two empty ds:Signature elements are enough, because the container is turned down for their
  // number before their contents matter.
  const std::string two_signatures =
      "<r xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:Signature/><ds:Signature/></r>";
  const zip::Entry two_signature_xades{"META-INF/signatures.xml", to_bytes(two_signatures)};
  // note_start is compared as a prefix only, since the note for unparsable XML goes on with the
  // parser's own message. A lone .p7s with no data file gets the multi-file note and not the one
  // for a missing signature.
  const struct {
    std::string name;
    std::vector<zip::Entry> entries;
    std::string note_start;
  } cases[] = {
      {"no entry", {}, "ASiC konteynerinde imza bulunamadı (META-INF/*.p7s yok)."},
      {"data and a manifest only",
       {mimetype, manifest, a},
       "ASiC konteynerinde imza bulunamadı (META-INF/*.p7s yok)."},
      {"a .p7s without data", {p7s}, "ASiC-E çok-dosyalı / çok-imzalı CAdES konteyneri"},
      {"XAdES file without a signature",
       {mimetype, a, xades},
       "Bu XML belgesinde XAdES/XMLDSig imzası bulunamadı."},
      {"XAdES file that does not parse", {a, broken_xades}, "XML okunamadı: "},
      {"XAdES file with two signatures",
       {a, two_signature_xades},
       "ASiC çok-imzalı XAdES konteyneri bu sürümde doğrulanmıyor (bağımsız imza-doğrulama "
       "gerekli)."},
      {"XAdES wins over CAdES beside it", {a, b, p7s, xades}, "Bu XML belgesinde XAdES/XMLDSig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty Trust and time 0 will do here, as every row ends without a reported signature.
    const VerifyReport report = verify_asic(c.entries, Trust{}, 0);
    EXPECT_EQ(report.signature_count(), 0u);
    // Must be an ASSERT, because the next line dereferences the note.
    ASSERT_TRUE(report.note);
    EXPECT_TRUE(report.note->starts_with(c.note_start)) << *report.note;
  }
}

// The CMS of an ASiC-S is passed on as it is; what it gives is the note's tail.
TEST(VerifyAsic, NamesTheDataFileOfAnAsicSBeforeTheCmsFindings) {
  // One data file beside one .p7s is the layout treated as ASiC-S. The signature bytes are not a
  // CMS, so the report carries one signature entry with a format failure instead of an empty list.
  const std::vector<zip::Entry> entries = {
      {"mimetype", to_bytes("application/vnd.etsi.asic-s+zip")},
      {"doc.txt", to_bytes("text")},
      {"META-INF/signature.p7s", to_bytes("not a CMS")}};
  const VerifyReport report = verify_asic(entries, Trust{}, 0);
  ASSERT_EQ(report.signature_count(), 1u);
  EXPECT_EQ(report.signatures[0].verdict, Verdict::Gecersiz);
  EXPECT_EQ(report.signatures[0].sub_indication, SubIndication::FormatFailure);
  // Compares the whole note, so for an unreadable CMS nothing may follow the sentence that names
  // the data file.
  EXPECT_EQ(report.note, "ASiC-S konteyner; doğrulanan veri dosyası: doc.txt.");
}

}  // namespace
}  // namespace kalvex::verify::asic
