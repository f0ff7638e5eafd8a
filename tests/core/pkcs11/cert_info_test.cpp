/*
 * Pins the JSON form of certificate records in both directions. One sample record is compared with
 * its exact text, written text is read back through cert_list_from_json, and malformed lists must
 * fail with an error that contains the offending key or says the JSON is invalid.
 */
#include "core/pkcs11/cert_info.hpp"

#include <gtest/gtest.h>

namespace kalvex::pkcs11 {
namespace {

// The values sit at the edges of the encoding: a backslash that needs escaping, a byte above 127,
// and the largest 64-bit slot_id, which a double could not hold exactly.
CertInfo sample() {
  return {"ab" + std::string(62, '0'),
          "CN=A\\, B",
          "CN=Root",
          "2026-01-02T03:04:05Z",
          "2051-01-01T00:00:00Z",
          {0x30, 0x82, 0xff},
          {0x01, 0x02},
          18446744073709551615u,
          7};
}

TEST(CertInfoJson, WritesCompactKeysInOrderAndLeavesOutAnEmptyCkaid) {
  CertInfo c = sample();
  EXPECT_EQ(cert_info_json(c),
            R"({"thumbprint":"ab)" + std::string(62, '0') +
                R"(","subject":"CN=A\\, B","issuer":"CN=Root","valid_from":"2026-01-02T03:04:05Z",)"
                R"("valid_to":"2051-01-01T00:00:00Z","der":[48,130,255],"ckaid":[1,2],)"
                R"("slot_id":18446744073709551615,"object_handle":7})");
  c.ckaid.clear();
  EXPECT_EQ(cert_info_json(c).find("ckaid"), std::string::npos);
  EXPECT_EQ(cert_list_json({}), "[]");
}

TEST(CertInfoJson, ReadsBackWhatItWritesInAnyKeyOrder) {
  CertInfo without_id = sample();
  without_id.ckaid.clear();
  const std::vector<CertInfo> list{sample(), without_id};
  const auto read = cert_list_from_json(" \n" + cert_list_json(list) + "\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, list);

  // A key the reader does not know, here extra, is passed over, and a missing ckaid reads as
  // empty.
  const auto reordered = cert_list_from_json(
      R"([{"object_handle":1,"slot_id":2,"der":[],"valid_to":"b","valid_from":"a",)"
      R"("issuer":"i","subject":"s","thumbprint":"t","extra":{"x":1}}])");
  ASSERT_TRUE(reordered) << reordered.error();
  EXPECT_EQ(reordered->front().slot_id, 2u);
  EXPECT_TRUE(reordered->front().ckaid.empty());
}

TEST(CertInfoJson, RefusesMissingRepeatedAndMistypedKeysNamingThem) {
  // Has no thumbprint, so used alone it is the missing-key case. The slot_id case cuts it off
  // before that key, because adding -1 to the full text would give a repeated key instead of a bad
  // value.
  const std::string base =
      R"("subject":"s","issuer":"i","valid_from":"a","valid_to":"b","der":[1],"slot_id":1,"object_handle":2)";
  const struct {
    std::string text;
    std::string_view names;
  } cases[] = {
      {"[{" + base + "}]", "thumbprint"},
      {R"([{"thumbprint":"t","thumbprint":"u",)" + base + "}]", "thumbprint"},
      {R"([{"thumbprint":"t",)" + base + R"(,"ckaid":[256]}])", "ckaid"},
      {R"([{"thumbprint":"t",)" + base.substr(0, base.find(",\"slot_id\"")) +
           R"(,"slot_id":-1,"object_handle":2}])",
       "slot_id"},
      {R"([{"thumbprint":7,)" + base + "}]", "thumbprint"},
      {"[{\"thumbprint\":\"t\"," + base + "}] x", "invalid JSON"},
  };
  for (const auto& c : cases) {
    const auto read = cert_list_from_json(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().find(c.names), std::string::npos) << read.error();
  }
}

}  // namespace
}  // namespace kalvex::pkcs11
