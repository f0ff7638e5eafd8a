/*
 * Checks the two revisions that are appended to a PDF for long-term validation: the store of
 * certificates and revocation data, and the document time stamp. Each test builds a small PDF in
 * memory, passes it to a builder and searches the output for exact object bytes, so object numbers
 * and key order are part of what is held fixed. New objects are numbered from the trailer's Size
 * upward, which is why the tests choose that value.
 */
#include <gtest/gtest.h>

#include "core/incremental/doctimestamp_revision.hpp"
#include "core/incremental/dss_revision.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/inflating_stream.hpp"
#include "tests/support/pdf_builder.hpp"

namespace kalvex::incremental {
namespace {

// Only four objects exist, whatever size is passed. A larger size leaves a gap, which shows that
// new numbers come from the trailer and not from a count of objects.
std::string letter(std::size_t size) {
  return testing::build_pdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots 4 0 R>>", "[]"},
      "", size);
}

TEST(DssRevision, WritesTheStoreDictionaryByteForByte) {
  const std::string input = letter(20);
  DssContent content{
      {to_bytes("c1"), to_bytes("c2"), to_bytes("c3")}, {to_bytes("crl")}, {}, {"K"}};
  auto out = build_dss_revision(as_bytes(input), content);
  ASSERT_TRUE(out) << display(out.error());
  const std::string text(as_text(*out));
  // From Size 20, the dictionary takes 20, the three certificates 21 to 23 and the revocation list
  // 24, so the new Size is 25. The empty third list writes no key at all, and the entry under K
  // refers to the same streams instead of holding copies.
  EXPECT_NE(text.find("20 0 obj\n<</Type/DSS/Certs[21 0 R 22 0 R 23 0 R]/CRLs[24 0 R]/VRI<</K<</"
                      "Cert[21 0 R 22 0 R 23 0 R]/CRL[24 0 R]>>>>>>\nendobj\n"),
            std::string::npos);
  EXPECT_NE(text.find("/DSS 20 0 R"), std::string::npos);
  EXPECT_NE(text.find("21 0 obj\n<</Length 2>>\nstream\nc1\nendstream"), std::string::npos);
  EXPECT_NE(text.find("<</Size 25/Root 1 0 R"), std::string::npos);

  // Without a validation key the VRI part is left out as well.
  auto bare = build_dss_revision(as_bytes(input), DssContent{{to_bytes("c1")}, {}, {}, {}});
  ASSERT_TRUE(bare);
  EXPECT_NE(std::string(as_text(*bare)).find("20 0 obj\n<</Type/DSS/Certs[21 0 R]>>\nendobj\n"),
            std::string::npos);

  // A file whose cross-reference is a stream is refused with a fixed message, as the appended
  // table is in the classic form.
  const Bytes stream_xref = testing::read_file(testing::pdf_fixtures() / "xref-stream.pdf");
  auto refused = build_dss_revision(stream_xref, content);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kDssNeedsClassicXref);
}

// The existing store of a 1 MB file whose certificate stream inflates to
// 1 GiB: reading it stops at the per-entry limit.
TEST(DssRevision, RefusesAnExistingStoreEntryThatInflatesPastTheLimit) {
  const Bytes bomb = testing::zlib_of_zeros(1024);
  const std::string input = testing::build_pdf(
      {"<</Type/Catalog/Pages 2 0 R/DSS 4 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>", "<</Certs[5 0 R]>>",
       "<</Filter/FlateDecode/Length " + std::to_string(bomb.size()) + ">>\nstream\n" +
           std::string(as_text(bomb)) + "\nendstream"});
  auto out = build_dss_revision(as_bytes(input), DssContent{{to_bytes("c1")}, {}, {}, {"K"}});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind, ErrorKind::Unsupported);
  // The limit is 16 * 1024 * 1024 = 16777216 bytes. The message names the list and the stream
  // object, so the entry can be found in the file.
  EXPECT_EQ(display(out.error()), "/DSS /Certs: stream 5 0 R holds more than 16777216 bytes");
}

TEST(DocTimestampRevision, AddsAnInvisibleFieldOnTheFirstPageAndHashesTheRanges) {
  const std::string input = letter(30);
  auto out = build_doctimestamp_revision(as_bytes(input));
  ASSERT_TRUE(out) << display(out.error());
  const std::string text(as_text(out->pdf));
  // The signature dictionary takes number 30 and the field 31, with its value pointing back to 30.
  // Flags 132 are 4 + 128, print and locked. The page's reference to an empty array gives way to a
  // direct array holding the new field.
  EXPECT_NE(text.find("30 0 obj\n<</Type/DocTimeStamp/Filter/Adobe.PPKLite/SubFilter/ETSI.RFC3161"),
            std::string::npos);
  EXPECT_NE(text.find("31 0 obj\n<</FT/Sig/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/V 30 0 R/T("
                      "Kalvex_Signature_1)/P 3 0 R/F 132>>"),
            std::string::npos);
  EXPECT_NE(text.find("/Annots [31 0 R]"), std::string::npos);
  EXPECT_NE(text.find("<</Size 32/Root 1 0 R"), std::string::npos);
  // The placeholder is 32768 hex digits plus the two angle brackets, which leaves room for a token
  // of 16384 bytes.
  EXPECT_EQ(out->contents_len, 32770u);
  EXPECT_EQ(text[out->contents_offset], '<');
  EXPECT_EQ(text[out->contents_offset + out->contents_len - 1], '>');
  const ByteView all(out->pdf);
  // The digest covers everything before and after the placeholder. The brackets belong to the gap,
  // so hashing them would give another value, and filling in the token later leaves the digest
  // valid.
  crypto::Hasher hasher(crypto::DigestAlgorithm::Sha256);
  hasher.update(all.first(out->contents_offset));
  hasher.update(all.subspan(out->contents_offset + out->contents_len));
  EXPECT_EQ(hasher.finish(), Bytes(out->digest.begin(), out->digest.end()));
}

}  // namespace
}  // namespace kalvex::incremental
