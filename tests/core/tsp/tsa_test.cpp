#include "core/tsp/tsa.hpp"

#include <gtest/gtest.h>

#include "base/hex.hpp"

namespace kalvex::tsp {
namespace {

Bytes h(std::string_view text) { return *hex::decode(text); }

TEST(Tsq, IsTheFixedFiftyNineByteRequestAndItsImprintReadsBack) {
  auto request = build_tsq(Bytes(32, 0));
  ASSERT_TRUE(request);
  EXPECT_EQ(hex::encode(*request),
            "30390201013031300d06096086480165030402010500"
            "0420" +
                std::string(64, '0') + "0101ff");
  const Bytes digest(32, 0xA5);
  EXPECT_EQ(*tsq_message_imprint(*build_tsq(digest)), digest);

  struct Case {
    std::string_view request_hex, error;
  };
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
  const auto long_form = read_tlv(h("04810501020304059999"), 0);
  ASSERT_TRUE(long_form);
  EXPECT_EQ(long_form->content, 3u);
  EXPECT_EQ(long_form->length, 5u);
  EXPECT_EQ(long_form->end, 8u);
  EXPECT_FALSE(read_tlv(h("0485000000000000"), 0));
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

// A token shaped like a timestamp: ContentInfo, SignedData, encapContentInfo.
Bytes token_with(std::string_view econtent_type_hex, std::string_view tst_info_hex) {
  const std::string octets =
      "04" + hex::encode(Bytes{static_cast<std::uint8_t>(tst_info_hex.size() / 2)}) +
      std::string(tst_info_hex);
  const std::string wrapper =
      "a0" + hex::encode(Bytes{static_cast<std::uint8_t>(octets.size() / 2)}) + octets;
  const std::string encap_body = std::string(econtent_type_hex) + wrapper;
  const std::string encap =
      "30" + hex::encode(Bytes{static_cast<std::uint8_t>(encap_body.size() / 2)}) + encap_body;
  const std::string sd_body =
      "020103"
      "310f300d06096086480165030402010500" +
      encap + "3100";
  const std::string sd =
      "30" + hex::encode(Bytes{static_cast<std::uint8_t>(sd_body.size() / 2)}) + sd_body;
  const std::string a0 = "a0" + hex::encode(Bytes{static_cast<std::uint8_t>(sd.size() / 2)}) + sd;
  const std::string ci_body = "06092a864886f70d010702" + a0;
  return h("30" + hex::encode(Bytes{static_cast<std::uint8_t>(ci_body.size() / 2)}) + ci_body);
}

TEST(TstInfo, FoundOnlyUnderTheTstInfoContentTypeWithTimeKeptAsStored) {
  // version, policy 1.2.3, imprint, serial, genTime with a fraction.
  const std::string tst_info_body =
      "020101"
      "06022a03"
      "3000"
      "020107"
      "1813" +
      hex::encode(as_bytes("20261219101500.125Z"));
  const std::string tst_info =
      "30" + hex::encode(Bytes{static_cast<std::uint8_t>(tst_info_body.size() / 2)}) +
      tst_info_body;
  const Bytes token = token_with("060b2a864886f70d0109100104", tst_info);
  EXPECT_EQ(hex::encode(*tst_info_octets(token)), tst_info);
  const auto facts = tst_info_policy_and_gentime(token);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->policy, "1.2.3");
  EXPECT_EQ(facts->gen_time, "20261219101500.125Z");

  EXPECT_FALSE(tst_info_octets(token_with("06092a864886f70d010701", tst_info)));
  EXPECT_FALSE(parse_tstinfo(h("3006020101020101")));
}

}  // namespace
}  // namespace kalvex::tsp
