/*
 * Checks the PDF object text that sig_dict produces, byte for byte, and the in-place patching that
 * follows it. A signature dictionary is first written with fixed-width placeholders, its offsets
 * are recorded, and patch_placeholder later overwrites the text at such an offset. The width must
 * therefore stay the same, or every later byte in the file would move. set_producer keeps state
 * beyond the call, so the test that expects no /Prop_Build stands before the one that sets the
 * producer; googletest runs them in the order written unless told to shuffle.
 */
#include "core/incremental/sig_dict.hpp"

#include <gtest/gtest.h>

#include "core/incremental/producer.hpp"
#include "core/incremental/revision_writer.hpp"

namespace kalvex::incremental {
namespace {

std::string text(const Bytes& b) { return std::string(as_text(b)); }

TEST(SigDict, PointValuesHaveAtMostThreeDecimals) {
  // Trailing zeros and a bare decimal point are dropped, so 2.9996 rounds to "3" and 0.0004 to
  // "0". The halves 0.0005 and 0.0015 go up to 0.001 and 0.002. A value too large to scale, such
  // as 1e300, ends at the largest signed 64-bit integer instead of overflowing.
  const std::pair<double, std::string_view> cases[] = {
      {100, "100"},      {100.1, "100.1"},   {100.123456, "100.123"},        {2.9996, "3"},
      {0.0004, "0"},     {-61.25, "-61.25"}, {1e300, "9223372036854775807"}, {0.0005, "0.001"},
      {0.0015, "0.002"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(sig_dict::r(value), expected) << value;
}

TEST(SigDict, ByteRangeTextFillsThePlaceholderWidth) {
  // The width is 34 characters: the leading 0 plus three times a space and ten digits. Here the
  // numbers take 17 characters and 17 spaces fill the rest; three ten-digit numbers need no
  // padding at all.
  EXPECT_EQ(sig_dict::byterange_content(1234, 34004, 1996), "0 1234 34004 1996                 ");
  EXPECT_EQ(sig_dict::byterange_content(9999999999, 9999999999, 9999999999),
            "0 9999999999 9999999999 9999999999");
}

TEST(SigDict, SignatureDictionaryWithoutProducerRecordsWherePlaceholdersSit) {
  const auto sig = sig_dict::sig_dict_object(40, "D:20261219101500+03'00'", 16384);
  const std::string t = text(sig.bytes);
  EXPECT_TRUE(
      t.starts_with("40 0 "
                    "obj\n<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/ETSI.CAdES.detached/"
                    "M(D:20261219101500+03'00')/"
                    "ByteRange [0 0000000000 0000000000 0000000000]/Contents <000"));
  EXPECT_TRUE(t.ends_with("000>>>\nendobj\n"));
  // byte_range_at points just past the opening bracket, at the first character of the placeholder,
  // so a patch leaves both brackets alone.
  EXPECT_EQ(t.substr(sig.byte_range_at, 34), sig_dict::kByteRangePlaceholder);
  EXPECT_EQ(t[sig.contents_at], '<');
  // Each reserved byte takes two hex digits, so 16384 bytes give 32768 digits between the angle
  // brackets.
  EXPECT_EQ(t.find('>', sig.contents_at) - sig.contents_at - 1, 32768u);
  const auto big = sig_dict::sig_dict_object(1, "D:x", 32768);
  const std::string b = text(big.bytes);
  EXPECT_EQ(b.find('>', big.contents_at) - big.contents_at - 1, 65536u);
}

TEST(SigDict, ProducerRecordIsSetOnceAndCleaned) {
  // The first record wins: the second call returns false, and the dictionary below still carries
  // the first name. Spaces and "!" are removed from the name, parentheses and the backslash from
  // the version, so neither can end its PDF token early.
  ASSERT_TRUE(set_producer({"Kalvex Rivadavu!", "1.0 (beta)\\"}));
  EXPECT_FALSE(set_producer({"Other", "2"}));
  const std::string t = text(sig_dict::sig_dict_object(1, "D:x", 1).bytes);
  EXPECT_NE(
      t.find(
          "/M(D:x)/Prop_Build<</App<</Name/KalvexRivadavu/REx(1.0 beta)/OS[/Linux]>>>>/ByteRange"),
      std::string::npos);
}

TEST(SigDict, WidgetAppearanceAndStreamTemplatesAreExact) {
  EXPECT_EQ(text(sig_dict::sig_field_object(13, 12, pdf::Ref{3, 0}, "Kalvex_Signature_1")),
            "13 0 obj\n<</FT/Sig/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/V 12 0 "
            "R/T(Kalvex_Signature_1)/P 3 0 R/F 132>>\nendobj\n");
  EXPECT_EQ(text(sig_dict::sig_field_object_visible(13, 12, pdf::Ref{3, 0}, "T",
                                                    {56.7, 700, 206.7, 760}, 15)),
            "13 0 obj\n<</FT/Sig/Type/Annot/Subtype/Widget/Rect[56.7 700 206.7 760]/V 12 0 "
            "R/T(T)/P 3 0 R/F 132/AP<</N 15 0 R>>>>\nendobj\n");
  // /Length counts the 56 bytes from the first q to the newline after the last Q. The extra
  // newline before endstream is not part of it.
  EXPECT_EQ(text(sig_dict::form_xobject_object(15, 17, 150, 60.5)),
            "15 0 obj\n<</Type/XObject/Subtype/Form/FormType 1/BBox [0 0 150 60.5]/Resources 17 0 "
            "R/Length 56>>\n"
            "stream\nq\nq\n150 0 0 60.5 0 0 cm\n/Im0 Do\nQ\n1 0 0 1 150 60.5 "
            "cm\nQ\n\nendstream\nendobj\n");
  // The form reaches its image in three steps: object 17 names 16 as its /XObject dictionary, and
  // 16 maps /Im0 to image 14. /Im0 must match the name drawn in the form's stream.
  const auto [resources, names] = sig_dict::form_resources_objects(17, 16, 14);
  EXPECT_EQ(text(resources), "17 0 obj\n<</XObject 16 0 R>>\nendobj\n");
  EXPECT_EQ(text(names), "16 0 obj\n<</Im0 14 0 R>>\nendobj\n");
  // The data goes in as given, under a /FlateDecode filter: /Length 2 is the size of "xy" itself,
  // so the caller has to pass compressed samples.
  EXPECT_EQ(text(sig_dict::image_xobject_object(14, 2, 3, as_bytes("xy"))),
            "14 0 obj\n<</Type/XObject/Subtype/Image/Width 2/Height "
            "3/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/FlateDecode/Length "
            "2>>\nstream\nxy\nendstream\nendobj\n");
  EXPECT_EQ(text(sig_dict::der_stream_object(20, as_bytes("abc"))),
            "20 0 obj\n<</Length 3>>\nstream\nabc\nendstream\nendobj\n");
  const std::string ts = text(sig_dict::doctimestamp_dict_object(21).bytes);
  EXPECT_TRUE(ts.starts_with(
      "21 0 obj\n<</Type/DocTimeStamp/Filter/Adobe.PPKLite/SubFilter/ETSI.RFC3161/ByteRange [0 "
      "0000000000"));
  // The size adds up the parts: the fixed head, 34 for the range, 32770 for 32768 hex digits with
  // their two angle brackets, 2 for the closing >> and 8 for the endobj line.
  EXPECT_EQ(
      ts.size(),
      std::string_view(
          "21 0 obj\n<</Type/DocTimeStamp/Filter/Adobe.PPKLite/SubFilter/ETSI.RFC3161/ByteRange [")
              .size() +
          34 + std::string_view("]/Contents ").size() + 32770 + 2 + 8);
}

TEST(PatchPlaceholder, WritesOnlyWhereThePlaceholderWasRecorded) {
  // The same bytes earlier in the file must stay untouched.
  Bytes buffer = to_bytes(std::string(sig_dict::kByteRangePlaceholder) + "|" +
                          std::string(sig_dict::kByteRangePlaceholder));
  const std::string replacement = sig_dict::byterange_content(1, 2, 3);
  // Offset 35 is the second copy: 34 placeholder characters and the "|" come before it.
  ASSERT_TRUE(patch_placeholder(buffer, 35, replacement));
  EXPECT_EQ(text(buffer), std::string(sig_dict::kByteRangePlaceholder) + "|" + replacement);
  // The first call replaced the placeholder, so a second patch at the same offset finds other text
  // and is refused. This keeps a filled range from being overwritten.
  auto missing = patch_placeholder(buffer, 35, replacement);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::Structure);
  EXPECT_EQ(display(missing.error()), "ByteRange placeholder not found");
  // The buffer holds 69 bytes, so only 9 remain from offset 60, too few for a placeholder.
  EXPECT_FALSE(patch_placeholder(buffer, 60, replacement));
}

}  // namespace
}  // namespace kalvex::incremental
