/*
 * Lists the certificates of a real SoftHSM token and compares whole records with values found by
 * other means. The digest and bytes come from the certificate files, the dates from the openssl
 * tool, and the slot from the token's label. expected_record() puts these together for both the
 * RSA and the EC certificate.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/pkcs11/certs.hpp"
#include "core/pkcs11/loader.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/run.hpp"
#include "tests/support/tools.hpp"

namespace kalvex::pkcs11 {
namespace {

// The validity of a certificate as openssl prints it, in our form.
std::string openssl_date(const std::filesystem::path& der, const std::string& which) {
  const auto run =
      testing::run(testing::openssl(), {"x509", "-inform", "DER", "-in", der.string(), "-noout",
                                        "-" + which, "-dateopt", "iso_8601"});
  // The tool prints a name, an equals sign and the date. Taking 20 characters drops the line end,
  // and position 10 is the space between day and time, so the example becomes
  // 2026-12-19T04:00:00Z.
  std::string date = run->out.substr(run->out.find('=') + 1, 20);  // "2026-12-19 04:00:00Z"
  date[10] = 'T';
  return date;
}

// The issuer is fixed because both certificates come from the same intermediate CA. The handle is
// passed in by the caller, as it cannot be known beforehand.
CertInfo expected_record(const std::filesystem::path& der_path, std::string subject, Bytes ckaid,
                         std::uint64_t slot, std::uint64_t handle) {
  const Bytes der = *file::read_all(der_path);
  return {hex::encode(crypto::sha256(der)),
          std::move(subject),
          "CN=Kalvex Test Intermediate CA,O=Kalvex Test,C=TR",
          openssl_date(der_path, "startdate"),
          openssl_date(der_path, "enddate"),
          der,
          std::move(ckaid),
          slot,
          handle};
}

TEST(SoftHsmListing, GivesTheExactRecordsOfTheTokensCertificates) {
  auto token = testing::SoftHsmToken::create();
  ASSERT_TRUE(token) << token.error();
  const auto loaded = loader::try_load((*token)->module(), ModuleVendor::Unknown);
  ASSERT_TRUE(loaded) << display(loaded.error());
  const auto certs = certs::list_certificates(*loaded);
  ASSERT_TRUE(certs) << display(certs.error());
  ASSERT_EQ(certs->size(), 2u);

  // The slot as the module itself reports it; handles are only valid inside
  // the listing's session, so they are checked for being distinct.
  const auto slots = loaded->context.slot_list(true);
  ASSERT_TRUE(slots);
  std::optional<Ulong> slot;
  // The module assigns the slot numbers, so the token is recognised by its label and not by a
  // fixed number or position.
  for (Ulong s : *slots) {
    if (loaded->context.token_info(s)->label == (*token)->label()) slot = s;
  }
  ASSERT_TRUE(slot);

  // The ckaid tells the two apart whatever order the module lists them in: the RSA certificate has
  // the id 01 and the EC one has none.
  const auto rsa = std::ranges::find(*certs, Bytes{0x01}, &CertInfo::ckaid);
  const auto ec = std::ranges::find(*certs, Bytes{}, &CertInfo::ckaid);
  ASSERT_NE(rsa, certs->end());
  ASSERT_NE(ec, certs->end());
  // The handle is copied from the record under test, so this compares every field but that one.
  EXPECT_EQ(*rsa, expected_record((*token)->signer_cert(),
                                  "SERIALNUMBER=12345678901,CN=Token Signer,O=Kalvex Test,C=TR",
                                  {0x01}, *slot, rsa->object_handle));
  EXPECT_EQ(*ec,
            expected_record((*token)->signer_ec_cert(), "CN=Token EC Signer,O=Kalvex Test,C=TR", {},
                            *slot, ec->object_handle));
  EXPECT_NE(rsa->object_handle, ec->object_handle);
  // Zero is the invalid handle in PKCS#11, so a real object cannot have it.
  EXPECT_NE(rsa->object_handle, 0u);
  EXPECT_EQ(cert_info_json(*ec).find("ckaid"), std::string::npos);
}

}  // namespace
}  // namespace kalvex::pkcs11
