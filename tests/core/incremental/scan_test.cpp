/*
 * Checks the parts that an appended revision is made of: a free field title, the offset of the
 * previous cross-reference section, the test for its classic form, the new section itself, and the
 * ID and Info entries carried over from the old trailer. They work on raw bytes or on a parsed
 * trailer, so short strings are enough as input. What cannot be read is answered with an empty
 * optional or passed over, and not with an exception.
 */
#include "core/incremental/scan.hpp"

#include <gtest/gtest.h>

#include "base/hex.hpp"
#include "core/incremental/trailer.hpp"
#include "core/incremental/xref.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::incremental {
namespace {

TEST(NextFieldTitle, TakesTheLargestNumberSeenInBytesOrForm) {
  struct Case {
    std::string_view bytes;
    std::vector<std::string> known;
    std::string_view title;
  };
  // The next number is one more than the largest found in the bytes and the known titles together:
  // 2 and 5 give 6. Names without digits, with trailing letters, cut off at the end or beyond 32
  // bits do not count. The largest 32-bit number must still grow to 4294967296 without wrapping to
  // 0.
  const Case cases[] = {
      {"", {}, "Kalvex_Signature_1"},
      {"/T(Kalvex_Signature_7) /T(Kalvex_Signature_12)", {}, "Kalvex_Signature_13"},
      {"/T(Kalvex_Signature_) /T(Kalvex_Signature_99999999999)", {}, "Kalvex_Signature_1"},
      {"/T(Kalvex_Signature_4294967295)", {}, "Kalvex_Signature_4294967296"},
      {"/T(/T(Kalvex_Signature_3)/T(Kalvex_Signature_", {}, "Kalvex_Signature_4"},
      {"/T(Kalvex_Signature_2)",
       {"Kalvex_Signature_5", "Other", "Kalvex_Signature_9x"},
       "Kalvex_Signature_6"},
  };
  for (const auto& c : cases) EXPECT_EQ(next_field_title(as_bytes(c.bytes), c.known), c.title);
}

TEST(PrevStartxref, ReadsTheOffsetAfterTheLastKeyword) {
  EXPECT_EQ(prev_startxref(as_bytes("startxref\n10\n%%EOF\nstartxref\r\n 2345\n%%EOF")), 2345u);
  EXPECT_EQ(prev_startxref(as_bytes("startxref\n%%EOF")), std::nullopt);
  EXPECT_EQ(prev_startxref(as_bytes("no keyword")), std::nullopt);
  // The number does not fit 64 bits, so there is no offset rather than a wrapped one.
  EXPECT_EQ(prev_startxref(as_bytes("startxref 99999999999999999999999")), std::nullopt);
}

TEST(ClassicXrefAt, LooksForTheKeywordAfterWhiteSpace) {
  const ByteView input = as_bytes("abc\n \r\nxref\n0 1");
  // Offset 3 is the line end after abc; the white space up to xref is skipped. Other text in front
  // of the keyword, or an offset past the end, gives false.
  EXPECT_TRUE(classic_xref_at(input, 3));
  EXPECT_FALSE(classic_xref_at(input, 0));
  EXPECT_FALSE(classic_xref_at(input, 100));
  EXPECT_FALSE(classic_xref_at(as_bytes("12 0 obj"), 0));
}

TEST(AppendedXref, CutsRowsIntoRunsAndWritesTheTrailer) {
  // The rows arrive out of order and are sorted by object number. 5 and 6 form one run and 9
  // another, after the free entry for object 0. Each row is 20 bytes long, the blank before the
  // line end included, as the classic format requires.
  const Bytes section = xref::build_appended_xref({{9, 0, 900}, {5, 0, 500}, {6, 1, 600}}, 1000, 10,
                                                  "1 0 R", "[<AA><BB>]", 116, "5 0 R");
  EXPECT_EQ(as_text(section),
            "xref\n0 1\n0000000000 65535 f \n5 2\n0000000500 00000 n \n0000000600 00001 n \n9 "
            "1\n0000000900 00000 n \ntrailer\n<</Size 10/Root 1 0 R/Info 5 0 R/ID "
            "[<AA><BB>]/Prev 116>>\nstartxref\n1000\n%%EOF\n");
  // Objects 1 and 2 follow directly on the free entry 0, so all three share a single run.
  const Bytes joined =
      xref::build_appended_xref({{2, 0, 20}, {1, 0, 10}}, 30, 3, "1 0 R", "[]", 0, std::nullopt);
  EXPECT_TRUE(as_text(joined).starts_with("xref\n0 3\n0000000000 65535 f \n0000000010"));
  EXPECT_EQ(as_text(joined).find("/Info"), std::string::npos);
}

TEST(TrailerCarryOver, IdIsKeptOrSynthesisedAndOnlyAnIndirectInfoSurvives) {
  pdf::Dict trailer;
  const ByteView input = as_bytes("%PDF-1.7 body");
  const auto digest = crypto::sha256(input);
  // Without an ID, both halves are the first 16 bytes of the input's SHA-256, so the same input
  // gives the same ID.
  const std::string h = hex::encode_upper(ByteView(digest).first(16));
  EXPECT_EQ(id_array_or_synth(trailer, input), "[<" + h + "><" + h + ">]");
  trailer.set("ID", pdf::Value{pdf::Array{pdf::Value{pdf::String{"\x01", pdf::StringForm::Hex}},
                                          pdf::Value{pdf::String{"\x02", pdf::StringForm::Hex}}}});
  EXPECT_EQ(id_array_or_synth(trailer, input), "[<01> <02>]");

  EXPECT_EQ(info_ref_bytes(trailer), std::nullopt);
  // A direct dictionary has no object number to refer to, so it counts as having no Info.
  trailer.set("Info", pdf::Value{pdf::Dict{}});
  EXPECT_EQ(info_ref_bytes(trailer), std::nullopt);
  trailer.set("Info", pdf::Value{pdf::Ref{5, 0}});
  EXPECT_EQ(info_ref_bytes(trailer), "5 0 R");
}

}  // namespace
}  // namespace kalvex::incremental
