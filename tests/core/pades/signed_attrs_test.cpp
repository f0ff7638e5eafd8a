/*
 * Checks the signed attributes of a signature by hex-encoding the DER output and searching it for
 * known text. One test covers the whole set from build_attributes, the other the
 * signing-certificate value and the refusal of malformed certificate input. The real fixture
 * certificate serves for the set, a made-up one for a serial number with a special shape.
 */
#include "core/pades/signed_attrs.hpp"

#include <gtest/gtest.h>

#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/core/pades/fake_cert.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::pades::signed_attrs {
namespace {

constexpr std::string_view kContentType = "301806092a864886f70d010903310b06092a864886f70d010701";
constexpr std::string_view kAlgorithmProtection =
    "302b06092a864886f70d010934311e301c300b0609608648016503040201a10d06092a864886f70d01010b0500";
// Stops right where the 32 digest bytes begin, so a test can append the digest it expects.
constexpr std::string_view kDigestPrefix = "302f06092a864886f70d01090431220420";

TEST(SignedAttributes, HoldExactlyTheFourAttributesInDerOrder) {
  const Bytes cert = testing::read_file(testing::pki_fixtures() / "signer.der");
  const Bytes digest(32, 0x5A);
  auto set = build_attributes(digest, cert);
  ASSERT_TRUE(set) << display(set.error());
  const std::string h = hex::encode(*set);
  ASSERT_TRUE(h.starts_with("31"));
  // The set's own header comes first and its length field varies in size with the content, so the
  // start of the first attribute is searched for instead of assumed.
  const std::size_t body = h.find(kContentType);
  ASSERT_NE(body, std::string::npos);
  const std::string expected_start = std::string(kContentType) + std::string(kAlgorithmProtection) +
                                     std::string(kDigestPrefix) + hex::encode(digest) +
                                     "30";  // the signing-certificate-v2 attribute follows
  EXPECT_EQ(h.substr(body, expected_start.size()), expected_start);
  // The certificate's SHA-256 is the certHash, and no signing time is there.
  EXPECT_NE(h.find("0420" + hex::encode(crypto::sha256(cert))), std::string::npos);
  EXPECT_EQ(h.find("06092a864886f70d010905"), std::string::npos);
  EXPECT_NE(h.find("060b2a864886f70d010910022f"), std::string::npos);
}

TEST(SigningCertificateV2, CopiesTheSerialAsStoredAndRefusesWhatIsNotOneCertificate) {
  // The leading zero keeps this serial positive. Stored whole it ends the value as 02 03 00ff01,
  // that is tag, length 3 and content; with the zero dropped, ff01 would read as the negative
  // number -255.
  const Bytes cert = testing::fake_cert("Leaf", "Issuer CA", hex::decode("00ff01").value());
  auto value = ess::build_signing_certificate_v2(cert);
  ASSERT_TRUE(value);
  EXPECT_NE(hex::encode(*value).find("a4"), std::string::npos);
  EXPECT_TRUE(hex::encode(*value).ends_with("020300ff01"));

  // A single byte after the certificate is enough for a refusal, which keeps input that is more
  // than one certificate from being hashed as if it were one.
  Bytes trailing = cert;
  trailing.push_back(0x00);
  auto bad = build_attributes(Bytes(32), trailing);
  ASSERT_FALSE(bad);
  EXPECT_EQ(display(bad.error()),
            "pades: CMS assembly failed: leaf cert parse: trailing bytes after element");
}

}  // namespace
}  // namespace kalvex::pades::signed_attrs
