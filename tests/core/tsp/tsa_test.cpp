/*
 * Checks the timestamp request builder, the lenient TLV reader and the response parser on short
 * hex strings. Requests are built from a digest and read back to the same digest, and responses
 * must give either the token bytes or a named error. The tables of broken input pin which part
 * gets the blame.
 */
#include "core/tsp/tsa.hpp"

#include <gtest/gtest.h>

#include "base/hex.hpp"

namespace kalvex::tsp {
namespace {

Bytes h(std::string_view text) { return *hex::decode(text); }

TEST(Tsq, IsTheFixedFiftyNineByteRequestAndItsImprintReadsBack) {
  auto request = build_tsq(Bytes(32, 0));
  ASSERT_TRUE(request);
  // The second byte, 0x39, is 57: the number of bytes after the two-byte header, which gives the
  // 59 in the test's name.
  EXPECT_EQ(hex::encode(*request),
            "30390201013031300d06096086480165030402010500"
            "0420" +
                std::string(64, '0') + "0101ff");
  const Bytes digest(32, 0xA5);
  EXPECT_EQ(*tsq_message_imprint(*build_tsq(digest)), digest);

  struct Case {
    std::string_view request_hex, error;
  };
  // Each row gets a little further than the one before it and then breaks, so the error has to
  // name the first part that does not fit. The spaces only mark the parts for the reader and are
  // removed before decoding.
  const Case cases[] = {
      {"", "TSQ outer TLV"},
      {"3100", "TSQ not a SEQUENCE"},
      {"3000", "TSQ version TLV"},
      {"30030401 01", "TSQ version not an INTEGER"},
      {"3003020101", "messageImprint TLV"},
      {"3005020101 0400", "messageImprint not a SEQUENCE"},
      {"3007020101 3002 0400", "hashAlgorithm not a SEQUENCE"},
      {"3009020101 3004 3000 0200", "hashedMessage not an OCTET STRING"},
  };
  for (const auto& c : cases) {
    std::string compact(c.request_hex);
    std::erase(compact, ' ');
    auto imprint = tsq_message_imprint(h(compact));
    ASSERT_FALSE(imprint) << c.request_hex;
    EXPECT_EQ(display(imprint.error()), "tsa: malformed response: " + std::string(c.error));
  }
}

TEST(ReadTlv, IsLenientAboutLengthFormsButBoundsEverything) {
  EXPECT_FALSE(read_tlv(h("0480"), 0));
  // The length 5 is written in the long form 81 05, though one byte would do. The header therefore
  // takes 3 bytes, the content starts at 3 and ends at 8, and the two bytes after that are left
  // alone.
  const auto long_form = read_tlv(h("04810501020304059999"), 0);
  ASSERT_TRUE(long_form);
  EXPECT_EQ(long_form->content, 3u);
  EXPECT_EQ(long_form->length, 5u);
  EXPECT_EQ(long_form->end, 8u);
  // The length given here is zero, so it is the five length bytes themselves that are refused.
  EXPECT_FALSE(read_tlv(h("0485000000000000"), 0));
  // A tag whose low five bits are all set announces further tag bytes, and such tags are not
  // supported.
  EXPECT_FALSE(read_tlv(h("1f0100"), 0));
  EXPECT_FALSE(read_tlv(h("3f0100"), 0));
  EXPECT_FALSE(read_tlv(h("0400"), 1));
  EXPECT_FALSE(read_tlv(h("0403aabb"), 0));
}

TEST(ParseTsr, GrantsTokensRejectsStatusesAndNamesMalformedParts) {
  const std::string token = "3003020105";
  struct Case {
    std::string response_hex;
    std::string result;  // the token's hex, or the error's diagnostic form
  };
  // Status 0 and 1 both grant the token. The status byte ff is reported as 255, not as -1, so it
  // is read as unsigned. The outer length 0a is 10, for two parts of five bytes each; with 05 only
  // the status is there, which gives NoToken when it grants.
  const Case cases[] = {
      {"300a"
       "3003020100" +
           token,
       token},
      {"300a"
       "3003020101" +
           token,
       token},
      {"3005"
       "3003020102",
       "Rejected(2)"},
      {"3005"
       "30030201ff",
       "Rejected(255)"},
      {"3005"
       "3003020100",
       "NoToken"},
      {"3105"
       "3003020100",
       R"(Malformed("outer tag 0x31 != SEQUENCE"))"},
      {"300a"
       "3003020100"
       "0403010203",
       R"(Malformed("timeStampToken not a SEQUENCE"))"},
      {"3003"
       "020100",
       R"(Malformed("PKIStatusInfo not a SEQUENCE"))"},
      {"3004"
       "30020400",
       R"(Malformed("PKIStatus not an INTEGER"))"},
      {"30", R"(Malformed("outer TLV"))"},
  };
  for (const auto& c : cases) {
    auto result = parse_tsr(h(c.response_hex));
    EXPECT_EQ(result ? hex::encode(*result) : diagnostic(result.error()), c.result)
        << c.response_hex;
  }
  EXPECT_EQ(display(TsaError::rejected(2)), "tsa: request not granted (PKIStatus 2)");
  EXPECT_EQ(display(TsaError::no_token()), "tsa: response granted but no timeStampToken present");
}

}  // namespace
}  // namespace kalvex::tsp
