/*
 * Checks the embedded root certificates against tables written out by hand, so that a swapped,
 * missing or altered certificate fails under its row number. The first test parses the DER of
 * every row and compares names, key and expiry date with kTable, then the hashes in kPublished.
 * The second walks the manifest in step with embedded_roots and compares the narrower root lists
 * with slices of the full one. The last covers how strictly a single certificate is read. Rows
 * count from 1 and vectors from 0, hence the row - 1 and index + 1 throughout.
 */
#include "core/verify/roots/builtin.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/hex.hpp"
#include "core/verify/cms/certificate.hpp"
#include "core/verify/cms/public_keys.hpp"
#include "core/verify/roots/cert_summary.hpp"
#include "core/verify/roots/normalize.hpp"
#include "core/verify/roots/tsa_roots.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/self_signed.hpp"

namespace kalvex::verify::roots {
namespace {

// The anchor table as the product describes it: what every row's certificate
// must be, stand-in or published.
struct Row {
  // Compared exactly with the parsed subject name, so spelling counts: row 7 uses plain ASCII
  // letters where row 8 has Turkish ones.
  std::string cn;
  // Checked by name only: row 3 holds 1, so its issuer name must equal the cn of row 1.
  int issuer;             // row of the issuer, 0 for itself
  // Must be spelled exactly as key_of builds it, with the space in "RSA 2048" and the hyphen in
  // "P-384".
  std::string key;        // "P-384", "RSA 2048", ...
  std::string not_after;  // YYYY-MM-DD
};
// Rows are identified by number, not by name: 39 and 40 share a cn and differ in key and date,
// while 44 and 45 have equal descriptions. A new row also changes the counts of 45 and the run
// limits in the tests below.
const std::map<int, Row> kTable = {
    {1, {"ArkSigner ECC Kök Elektronik Sertifika Hizmet Sağlayıcısı S1", 0, "P-521", "2033-08-04"}},
    {2, {"ArkSigner Kök Elektronik Sertifika Hizmet Sağlayıcısı S1", 0, "RSA 2048", "2033-06-17"}},
    {3, {"ArkSigner E-imza NES ECC Hizmet Sağlayıcısı S1", 1, "P-521", "2033-08-04"}},
    {4, {"ArkSigner Nitelikli Elektronik Hizmet Sağlayıcısı S1", 2, "RSA 2048", "2033-07-04"}},
    {5,
     {"AYYILDIZ Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı Sürüm1", 6, "P-384",
      "2031-05-31"}},
    {6, {"AYYILDIZ Kök Sertifika Hizmet Sağlayıcısı Sürüm1", 0, "P-384", "2031-05-31"}},
    {7, {"E-GUVEN Kok Elektronik Sertifika Hizmet Saglayicisi S6", 0, "RSA 2048", "2030-01-08"}},
    {8, {"E-GÜVEN Kök Elektronik Sertifika Hizmet Sağlayıcısı S7", 0, "P-384", "2030-03-23"}},
    {9, {"E-GÜVEN Kök Elektronik Sertifika Hizmet Sağlayıcısı S8", 0, "P-384", "2036-05-02"}},
    {10,
     {"E-GÜVEN Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı S8", 9, "P-384", "2036-03-28"}},
    {11,
     {"E-GUVEN Nitelikli Elektronik Sertifika Hizmet Saglayicisi S6", 7, "RSA 2048", "2029-12-04"}},
    {12,
     {"E-GÜVEN Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı S7", 8, "P-384", "2030-02-16"}},
    {13, {"Eimzatr Kök Sertifika Hizmet Sağlayıcısı - Sürüm 2", 0, "RSA 2048", "2028-01-15"}},
    {14, {"Eimzatr Kök Sertifika Hizmet Sağlayıcısı - Sürüm 3", 0, "P-384", "2030-12-07"}},
    {15, {"Eimzatr Sertifika Hizmet Sağlayıcısı - Sürüm 2", 13, "RSA 2048", "2028-01-15"}},
    {16, {"Eimzatr Sertifika Hizmet Sağlayıcısı - Sürüm 3", 14, "P-384", "2030-12-07"}},
    {17, {"E-Tugra Certification Authority Root NES ECC v3", 0, "P-384", "2030-02-28"}},
    {18, {"E-Tugra Certification Authority Root NES RSA v3", 0, "RSA 4096", "2030-02-28"}},
    {19,
     {"E-Tuğra Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı ECC v3", 17, "P-384",
      "2030-02-28"}},
    {20,
     {"E-Tuğra Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı RSA v3", 18, "RSA 2048",
      "2030-02-28"}},
    {21, {"KamuSM Kurumsal Kök Sertifika Hizmet Sağlayıcısı - Sürüm 2", 0, "P-384", "2042-08-11"}},
    {22,
     {"Mali Mühür Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 3", 21, "P-384", "2033-09-28"}},
    {23, {"Kamu SM Mobil Kök Sertifika Hizmet Sağlayıcısı - Sürüm 2", 0, "RSA 2048", "2023-01-15"}},
    {24,
     {"KamuSM Mobil Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 3", 23, "RSA 2048",
      "2023-01-15"}},
    {25, {"Kamu SM Kök Sertifika Hizmet Sağlayıcısı - Sürüm 5", 0, "RSA 2048", "2023-01-13"}},
    {26, {"Kamu Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 5", 25, "RSA 2048", "2023-01-13"}},
    {27, {"Kamu SM Kök Sertifika Hizmet Sağlayıcısı - Sürüm 6", 0, "P-384", "2029-08-06"}},
    {28, {"Kamu Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 6", 27, "P-384", "2029-08-06"}},
    {29, {"Kamu SM Kök Sertifika Hizmet Sağlayıcısı - Sürüm 7", 0, "P-384", "2035-09-22"}},
    {30, {"Kamu Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 7", 29, "P-384", "2035-09-22"}},
    {31, {"TÜRKTRUST Elektronik Sertifika Hizmet Sağlayıcısı H7", 0, "P-384", "2030-03-03"}},
    {32, {"TÜRKTRUST Nitelikli Elektronik Sertifika Hizmetleri H7", 31, "P-384", "2030-02-01"}},
    {33, {"TÜRKTRUST Elektronik Sertifika Hizmet Sağlayıcısı H8", 0, "P-521", "2030-04-07"}},
    {34, {"TÜRKTRUST Nitelikli Elektronik Sertifika Hizmetleri H8", 33, "P-521", "2030-03-08"}},
    {35, {"TÜRKTRUST Elektronik Sertifika Hizmet Sağlayıcısı H9", 0, "P-384", "2032-10-28"}},
    {36, {"QuoVadis Root CA 1 G3", 0, "RSA 4096", "2042-01-12"}},
    {37, {"QuoVadis Root CA 2 G3", 0, "RSA 4096", "2042-01-12"}},
    {38, {"DigiCert Global Root G2", 0, "RSA 2048", "2038-01-15"}},
    {39, {"GlobalSign", 0, "RSA 2048", "2029-03-18"}},
    {40, {"GlobalSign", 0, "RSA 4096", "2034-12-10"}},
    {41, {"D-TRUST Root Class 3 CA 2 2009", 0, "RSA 2048", "2029-11-05"}},
    {42, {"DigiCert Trusted Root G4", 0, "RSA 4096", "2038-01-15"}},
    {43, {"SSL.com Root Certification Authority RSA", 0, "RSA 4096", "2041-02-12"}},
    {44, {"Kalvex", 0, "RSA 2048", "2036-06-21"}},
    {45, {"Kalvex", 0, "RSA 2048", "2036-06-21"}},
};

// The published rows' certificates, pinned by the SHA-256 of their DER.
const std::map<int, std::string> kPublished = {
    {36, "8a866fd1b276b57e578e921c65828a2bed58e9f2f288054134b7f1f4bfc9cc74"},
    {37, "8fe4fb0af93a4d0d67db0bebb23e37c71bf325dcbcdd240ea04daf58b47e1840"},
    {38, "cb3ccbb76031e5e0138f8dd39a23f9de47ffc35e43c1144cea27d46a5ab1cb5f"},
    {39, "cbb522d7b7f127ad6a0113865bdf1cd4102e7d0759af635a7cf4720dc963c53b"},
    {40, "2cabeafe37d06ca22aba7391c0033d25982952c453647349763a3ab5ad6ccf69"},
    {41, "49e7a442acf0ea6287050054b52564b650e4f49e42e348d6aa38e039e957b1c1"},
    {42, "552f7bdcf1a7af9e6ce672017f4f12abf77240c78e761ac203d1d9d20ac89988"},
    {43, "85666a562ee0be5ce925c1d8890a6f76a87ec16d4d7d5f29ea7419cf20123b69"},
};

// Tries the key as EC first, then as RSA. A key that is neither gives "unreadable", which equals
// no key in kTable, so the row fails with a message instead of a crash.
std::string key_of(const cms::Certificate& cert) {
  if (const auto ec = cms::ec_public_key(cert.fields().spki)) {
    // Whatever is neither P256 nor P384 is reported as P-521, so a further curve would need its
    // own branch.
    return ec->curve == crypto::Curve::P256   ? "P-256"
           : ec->curve == crypto::Curve::P384 ? "P-384"
                                              : "P-521";
  }
  if (const auto rsa = cms::rsa_public_key(cert)) {
    // The size comes from the byte length of the modulus: 256 bytes give 2048. This relies on the
    // modulus having no leading sign byte, since 257 bytes would give 2056.
    return "RSA " + std::to_string(rsa->modulus.size() * 8);
  }
  return "unreadable";
}

// Gives the UTC calendar day and drops the time. floor rounds down also below zero, so 1706702400
// becomes 2024-01-31 and -1 becomes 1969-12-31.
std::string date_of(std::int64_t unix_seconds) {
  const std::chrono::sys_days day{std::chrono::floor<std::chrono::days>(
      std::chrono::sys_seconds{std::chrono::seconds{unix_seconds}})};
  const std::chrono::year_month_day ymd{day};
  // A date with a four-digit year takes ten characters and the terminator, which leaves room to
  // spare.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  return text;
}

// The results are compared as text with lower-case digits in the tables, so hex::encode has to
// write lower case too.
std::string sha256_hex(ByteView bytes) { return hex::encode(crypto::sha256(bytes)); }

TEST(BuiltinRoots, EveryRowHoldsTheCertificateTheTableDescribes) {
  const auto table = embedded_roots();
  ASSERT_EQ(table.size(), kTable.size());
  const std::vector<Bytes> all = all_trusted_root_ders();
  // Fatal, because the loops index all by row number and would otherwise read past its end.
  ASSERT_EQ(all.size(), 45u);
  for (const auto& [row, expected] : kTable) {
    const auto cert = cms::Certificate::parse(all[row - 1]);
    ASSERT_TRUE(cert) << row;
    const auto summary = *cert_summary(cert->der());
    EXPECT_EQ(summary.subject_cn, expected.cn) << row;
    // Row 5 names issuer 6, so the cn of row 6 is expected; row 6 holds 0 and must name itself.
    // at() throws if a row points to one that does not exist.
    const std::string& issuer_cn =
        expected.issuer == 0 ? expected.cn : kTable.at(expected.issuer).cn;
    EXPECT_EQ(summary.issuer_cn, issuer_cn) << row;
    EXPECT_EQ(key_of(*cert), expected.key) << row;
    EXPECT_EQ(date_of(*summary.not_after), expected.not_after) << row;
  }
  for (const auto& [row, fingerprint] : kPublished)
    EXPECT_EQ(sha256_hex(all[row - 1]), fingerprint) << row;
}

TEST(BuiltinRoots, TheFilesAreTheManifestsAndTheRunsKeepTheTableOrder) {
  std::ifstream manifest(KALVEX_SOURCE_DIR "/core/verify/roots/anchors.tsv");
  std::string line;
  // The first line holds column headings and is dropped, so index 0 belongs to the first data row.
  std::getline(manifest, line);
  const auto table = embedded_roots();
  // Declared outside the loop because its final value is the number of rows read.
  std::size_t index = 0;
  for (; std::getline(manifest, line); ++index) {
    std::istringstream fields(line);
    // Five tab-separated columns, read in this order. A short line leaves the later strings empty,
    // and the comparisons then fail.
    std::string row, label, form, origin, sha256;
    std::getline(fields, row, '\t');
    std::getline(fields, label, '\t');
    std::getline(fields, form, '\t');
    std::getline(fields, origin, '\t');
    std::getline(fields, sha256, '\t');
    // Stops before table[index] when the manifest has more rows than the table.
    ASSERT_LT(index, table.size());
    EXPECT_EQ(row, std::to_string(index + 1));
    EXPECT_EQ(table[index].label, label);
    // Hashes the bytes as embedded. For a PEM row that is the hash of the text, not the DER hash
    // that kPublished holds.
    EXPECT_EQ(sha256_hex(table[index].bytes), sha256) << label;
    EXPECT_EQ(as_text(table[index].bytes).starts_with("-----BEGIN") ? "PEM" : "DER", form) << label;
    EXPECT_EQ(origin, kPublished.contains(int(index + 1)) ? "published" : "stand-in") << label;
  }
  // Catches the opposite case, a manifest that is too short; one that cannot be opened ends with
  // index 0.
  EXPECT_EQ(index, 45u);

  const std::vector<Bytes> all = all_trusted_root_ders();
  // Both limits are row numbers and included: run(44, 45) copies from offset 43 up to, but not
  // including, offset 45, which is two certificates.
  const auto run = [&](std::size_t first, std::size_t last) {
    return std::vector<Bytes>(all.begin() + long(first - 1), all.begin() + long(last));
  };
  // Vector equality checks order as well as content. Rows 42 and 43 belong to none of the three
  // narrower lists, but the timestamp list is the full one and has them.
  EXPECT_EQ(trusted_root_ders(), run(1, 35));
  EXPECT_EQ(eu_trusted_root_ders(), run(36, 41));
  EXPECT_EQ(kalvex_trusted_root_ders(), run(44, 45));
  EXPECT_EQ(tsa_roots::trusted_tsa_root_ders(), all);
  // The loop proves only that manifest and table agree with each other; these literals fix both
  // ends independently.
  EXPECT_EQ(table.front().label, "arkimza-root-ecc-s1.crt");
  EXPECT_EQ(table.back().label, "kalvex-org-root.crt");
}

TEST(CertSummary, ReadsOneCertificateExactlyAndNamesWithoutCnAreAbsent) {
  const auto dir = testing::temp_dir("cert-summary");
  // The subject has a country and an organisation but no common name.
  const Bytes no_cn = testing::read_file(testing::self_signed_der(dir, "no-cn", "/C=TR/O=Kalvex"));
  const Bytes der = all_trusted_root_ders().front();
  // One byte after the end of the outer SEQUENCE is enough to make the input more than one exact
  // certificate.
  Bytes trailing = der;
  trailing.push_back(0);
  EXPECT_TRUE(is_valid_cert_der(der));
  EXPECT_FALSE(is_valid_cert_der(trailing));
  EXPECT_EQ(normalize_to_der(trailing), trailing);  // passed through, then refused
  EXPECT_FALSE(is_valid_cert_der({}));
  EXPECT_FALSE(cert_summary(trailing));
  const auto summary = cert_summary(no_cn);
  ASSERT_TRUE(summary);
  // A missing name is nullopt, not an empty string, and does not stop the other fields from being
  // read.
  EXPECT_EQ(summary->subject_cn, std::nullopt);
  EXPECT_TRUE(summary->not_after);
}

}  // namespace
}  // namespace kalvex::verify::roots
