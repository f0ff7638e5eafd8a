// Signatures written by the signing engine (through the pades-sign tool), as
// the discovery scan finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/verify/cms/embedded_certs.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/pdf/discover.hpp"
#include "platform/asn1/der.hpp"
#include "platform/asn1/leading_length.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::verify::pdf {
namespace {

namespace fs = std::filesystem;

// The ranges in the results are views into pdf, so pdf must outlive whatever reads signed_content.
std::vector<SignatureInstance> instances(const Bytes& pdf) {
  return readable_instances(discover_signatures(pdf).entries);
}

// The tests of the suite share one temporary directory, created before the first of them runs.
// Each signed file therefore needs a name of its own.
class DiscoverSignedPdf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new fs::path(testing::temp_dir("verify-pdf")); }
  static void TearDownTestSuite() { delete dir_; }

  // Runs the signing tool and returns its output, which also stays on disk under name. A later
  // call can take that path as its input, which is how a file gets a second signature.
  static Bytes sign(const fs::path& in, const std::string& name) {
    const fs::path& pki = testing::pki_fixtures();
    const fs::path out = *dir_ / name;
    const auto r = testing::run_program(
        fs::path(KALVEX_BIN_DIR) / "pades-sign",
        {"--in", in.string(), "--out", out.string(), "--key", (pki / "signer.key").string(),
         "--cert", (pki / "signer.pem").string(), "--chain", (pki / "intermediate.pem").string()});
    // An ASSERT macro returns void on failure, so a function that returns Bytes has to use EXPECT
    // here; the read below runs even after a failed exit code.
    EXPECT_EQ(r.code, 0) << r.err;
    return testing::read_file(out);
  }

  static inline fs::path* dir_ = nullptr;
};

TEST_F(DiscoverSignedPdf, FindsTheEnginesSignatureWithItsPaddedCms) {
  const Bytes pdf = sign(testing::pdf_fixtures() / "classic.pdf", "once.pdf");
  const auto found = instances(pdf);
  ASSERT_EQ(found.size(), 1u);
  const SignatureInstance& s = found[0];
  EXPECT_FALSE(s.is_doc_timestamp);
  EXPECT_EQ(s.coverage, Coverage::CoversEof);
  const auto [a, b, c, d] = s.byte_range;
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(c + d, pdf.size());
  EXPECT_EQ(s.signed_content[0].size(), b);
  EXPECT_EQ(s.signed_content[1].size(), d);

  // The value keeps its zero padding; the CMS inside reads without it.
  const Bytes& cms_der = *s.cms_der;
  const auto cms_length = asn1::leading_tlv_length(cms_der);
  ASSERT_TRUE(cms_length);
  EXPECT_LT(*cms_length, cms_der.size());
  EXPECT_EQ(cms_der.back(), 0);
  const auto signed_data = cms::parse_signed_data(cms_der);
  ASSERT_TRUE(signed_data) << signed_data.error();
  const auto certs = cms::embedded_certs(*signed_data);
  std::vector<Bytes> ders;
  for (const auto& cert : certs) ders.emplace_back(cert.der().begin(), cert.der().end());
  const fs::path& pki = testing::pki_fixtures();
  std::vector<Bytes> expected = {testing::read_file(pki / "signer.der"),
                                 testing::read_file(pki / "intermediate.der")};
  // The expected list is sorted by DER order while ders is left as returned, so the comparison
  // also fixes the order in which embedded_certs yields the certificates.
  std::ranges::sort(expected, asn1::der_less);
  EXPECT_EQ(ders, expected);
}

TEST_F(DiscoverSignedPdf, TellsSupersededAndChangedSignaturesApart) {
  const Bytes once = sign(testing::pdf_fixtures() / "classic.pdf", "first.pdf");
  // Reads first.pdf from disk, so the call above has to come first.
  const Bytes twice = sign(*dir_ / "first.pdf", "second.pdf");
  Bytes appended = twice;
  const std::string annotation = "\n9 0 obj\n<< /Type /Annot /Subtype /Text >>\nendobj\n";
  // The new object lies behind the range of the second signature. That signature turns from
  // CoversEof to UnmanagedChange below, while the first one stays Superseded.
  appended.insert(appended.end(), annotation.begin(), annotation.end());

  const auto two = instances(twice);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].coverage, Coverage::Superseded);
  EXPECT_EQ(two[1].coverage, Coverage::CoversEof);
  // Signing again leaves the first value as it was.
  EXPECT_EQ(*two[0].cms_der, *instances(once).at(0).cms_der);

  const auto changed = instances(appended);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].coverage, Coverage::Superseded);
  EXPECT_EQ(changed[1].coverage, Coverage::UnmanagedChange);
}

}  // namespace
}  // namespace kalvex::verify::pdf
