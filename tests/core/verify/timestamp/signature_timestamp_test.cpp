/*
 * Checks the verdict on the timestamp token attached to a CMS signature, and the parsing of the
 * time it carries. The suite signs one CMS and keeps its signature value; each case then makes
 * tokens over that value or over other data, attaches them as unsigned attributes and asks for the
 * status under a given set of roots. Imprint, token signature and authority are varied one at a
 * time, so each status can be traced to one cause.
 */
#include "core/verify/timestamp/signature_timestamp.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/verify/cms/signed_data.hpp"
#include "core/verify/roots/builtin.hpp"
#include "core/verify/timestamp/gentime.hpp"
#include "platform/asn1/der.hpp"
#include "tests/support/cms_sign.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/timestamp_tokens.hpp"

namespace kalvex::verify::timestamp {
namespace {

namespace fs = std::filesystem;
using testing::timestamp_attribute;
using testing::timestamp_token;
using testing::TokenOptions;
using testing::with_unsigned_attrs;

// The first 14 characters must be digits that form a real date and time; what follows does not
// change the result. "+0300" therefore still gives noon, not a value 10800 seconds earlier. The
// epoch gives 0, a valid time, which is why failure is nullopt.
TEST(GenTime, ReadsTheDateAndTimeAsUtcIgnoringFractionAndOffset) {
  const std::int64_t noon = 1706702400;  // 2024-01-31T12:00:00Z
  const struct {
    std::string_view text;
    std::optional<std::int64_t> unix;
  } cases[] = {
      {"20240131120000Z", noon},
      {"20240131120000.123Z", noon},
      {"20240131120000+0300", noon},
      {"20240131120000ZZ", noon},
      {"2024013112000Z", std::nullopt},   // 13 digits
      {"20240230120000Z", std::nullopt},  // 30 February
      {"20240229120000Z", 1709208000},    // a leap day
      {"20231301120000Z", std::nullopt},  // month 13
      {"20240131240000Z", std::nullopt},  // hour 24
      {"20240131126000Z", std::nullopt},  // minute 60
      {"20240131120060Z", std::nullopt},  // second 60
      {"19700101000000Z", 0},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(gentime_to_unix(c.text), c.unix) << c.text;
}

// Tokens from openssl ts -reply over the signature value of an openssl CMS.
class SignatureTimestampStatus : public ::testing::Test {
 protected:
  // Runs once for the suite, since signing starts an outside tool. A failed ASSERT only leaves
  // this function, with signature_ still null.
  static void SetUpTestSuite() {
    dir_ = new fs::path(testing::temp_dir("verify-ts-status"));
    cms_ = new Bytes(testing::openssl_cms_sign(testing::pki_fixtures(), *dir_, "signer",
                                               as_bytes("signed content\n")));
    const auto parsed = cms::parse_signed_data(*cms_);
    ASSERT_TRUE(parsed) << parsed.error();
    // Copied into a buffer of its own because parsed ends with this function.
    signature_ = new Bytes(parsed->signer_infos.at(0).signature.begin(),
                           parsed->signer_infos.at(0).signature.end());
  }
  // Deleting a null pointer does nothing, so this also works after a setup that stopped early.
  // Only the path object is freed here, not the directory.
  static void TearDownTestSuite() {
    delete dir_;
    delete cms_;
    delete signature_;
  }
  // signature_ is set last, so if it is not null then dir_ and cms_ are set as well.
  void SetUp() override { ASSERT_NE(signature_, nullptr) << "the suite's fixtures are missing"; }

  static Bytes token(ByteView data, const TokenOptions& options = {}) {
    return timestamp_token(testing::pki_fixtures(), *dir_, data, options);
  }
  // The root of the test PKI, which is not among the built-in roots; passing one list or the other
  // decides whether the authority is trusted.
  static std::vector<Bytes> test_roots() {
    return {testing::read_file(testing::pki_fixtures() / "root.der")};
  }

  static inline fs::path* dir_ = nullptr;
  static inline Bytes* cms_ = nullptr;
  static inline Bytes* signature_ = nullptr;
};

TEST_F(SignatureTimestampStatus, JudgesEachTokenByIntegrityImprintAndAuthority) {
  const Bytes good = token(*signature_);
  const Bytes other = token(as_bytes("other data"));
  // The attributes are stored in DER order, so which token comes first
  // depends on their bytes.
  const bool other_first =
      asn1::der_less(timestamp_attribute({other}), timestamp_attribute({good}));
  // Flipping one bit leaves every DER length as it was, so the token still parses and its imprint
  // still matches. That is why the case expects Broken together with binds true.
  Bytes broken = good;
  broken.back() ^= 0x01;  // the last byte of the token's own signature
  struct Case {
    std::string name;
    std::vector<Bytes> tokens;
    std::vector<Bytes> roots;
    TimestampStatus status;
    // Separate from the status: a SHA-1 imprint counts as neither supported nor binding although
    // it covers the right data, while a SHA-1 ESSCertID leaves both true and only makes the token
    // Unverifiable.
    bool binds, supported;
  };
  const Case cases[] = {
      {"trusted authority", {good}, test_roots(), TimestampStatus::Trusted, true, true},
      {"authority outside the timestamp roots",
       {good},
       roots::all_trusted_root_ders(),
       TimestampStatus::IntegrityValidUntrustedAuthority,
       true,
       true},
      {"over other data",
       {token(as_bytes("other data"))},
       test_roots(),
       TimestampStatus::NotBinding,
       false,
       true},
      {"SHA-1 imprint",
       {token(*signature_, {.imprint_digest = "sha1"})},
       test_roots(),
       TimestampStatus::NotBinding,
       false,
       false},
      {"SHA-1 ESSCertID (openssl's default)",
       {token(*signature_, {.ess_cert_id_alg = ""})},
       test_roots(),
       TimestampStatus::Unverifiable,
       true,
       true},
      {"signature of the token altered",
       {broken},
       test_roots(),
       TimestampStatus::Broken,
       true,
       true},
      {"two tokens: only the first counts",
       {other, good},
       test_roots(),
       other_first ? TimestampStatus::NotBinding : TimestampStatus::Trusted,
       !other_first,
       true},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> attributes;
    // Each token gets an attribute of its own, rather than all of them being values of one
    // attribute.
    for (const Bytes& t : c.tokens) attributes.push_back(timestamp_attribute({t}));
    const auto info =
        detect_signature_timestamp_at_with(with_unsigned_attrs(*cms_, attributes), 0, c.roots);
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->status, c.status) << c.name;
    EXPECT_EQ(info->imprint_binds_signature, c.binds) << c.name;
    EXPECT_EQ(info->imprint_algorithm_supported, c.supported) << c.name;
    // Policy and time are expected in every case, so they have to be filled in even when the token
    // is judged Broken or NotBinding.
    EXPECT_EQ(info->policy_oid, "1.3.6.1.4.1.55555.1.1") << c.name;
    // Fourteen digits and the closing Z.
    EXPECT_EQ(info->gen_time.size(), 15u) << c.name << ": " << info->gen_time;
    EXPECT_EQ(info->poe_unix, gentime_to_unix(info->gen_time)) << c.name;
    // Needed beside the comparison above, which would also hold if both sides were nullopt.
    EXPECT_TRUE(info->poe_unix) << c.name;
  }
}

TEST_F(SignatureTimestampStatus, NoTokenGivesNoInfoAndAnUnreadableOneIsUnverifiable) {
  EXPECT_FALSE(detect_signature_timestamp_at_with(*cms_, 0, test_roots()));
  // An empty SEQUENCE is valid DER but no token. The attribute exists, so there is a result, with
  // its text fields empty and no time.
  const auto info = detect_signature_timestamp_at_with(
      with_unsigned_attrs(*cms_, {timestamp_attribute({asn1::sequence({})})}), 0, test_roots());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->status, TimestampStatus::Unverifiable);
  EXPECT_EQ(info->gen_time, "");
  EXPECT_EQ(info->policy_oid, "");
  EXPECT_FALSE(info->poe_unix);
  EXPECT_FALSE(info->imprint_algorithm_supported);
}

}  // namespace
}  // namespace kalvex::verify::timestamp
