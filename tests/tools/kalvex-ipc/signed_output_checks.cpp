/*
 * Judges a signed PDF with outside tools and gathers the findings in one SignedOutput. The caller
 * first builds an NSS database with make_nss_db, then passes it to inspect_signed_output together
 * with the output, its source and the timestamp authority's certificates. pdfsig and qpdf read the
 * file directly, while the project's own parser only locates the signature and its timestamp
 * token, which openssl then verifies. Failed pdfsig or openssl verdicts are also recorded as test
 * failures here; the remaining findings are only returned, so the caller must check them.
 */
#include "tests/tools/kalvex-ipc/signed_output_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/pdf/discover.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/digest.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignatureTimeStampToken = "1.2.840.113549.1.9.16.2.14";

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// openssl ts -verify of the token the first signature carries over its
// signature value; false when there is no such token.
bool signature_timestamp_verifies(ByteView pdf, const TsaTrust& tsa) {
  const auto found = verify::pdf::readable_instances(verify::pdf::discover_signatures(pdf).entries);
  // Document timestamps sit in the same list as signatures, so the first entry that is not one is
  // taken.
  const auto signature =
      std::find_if(found.begin(), found.end(), [](const auto& s) { return !s.is_doc_timestamp; });
  if (signature == found.end()) return false;
  const auto cms = verify::cms::parse_signed_data(*signature->cms_der);
  if (!cms || cms->signer_infos.empty()) return false;
  const auto& signer = cms->signer_infos.front();
  if (!signer.unsigned_attrs) return false;
  for (const auto& attribute : *signer.unsigned_attrs) {
    // An attribute whose type cannot be written as text compares as empty and is passed over, as
    // is one without values, so front() below has an element.
    if (asn1::oid_text(attribute.type).value_or("") != kSignatureTimeStampToken ||
        attribute.values.empty()) {
      continue;
    }
    TempDir dir("bulk-ts");
    if (!file::write_all(dir / "token.der", attribute.values.front().whole)) return false;
    // The token covers the signer's signature value and not the PDF, so that value's SHA-256 is
    // what openssl compares. -token_in is needed because the file holds a bare token, not a whole
    // timestamp response.
    const auto verified = run_tool(
        "openssl", {"ts", "-verify", "-digest", hex::encode(crypto::sha256(signer.signature)),
                    "-token_in", "-in", (dir / "token.der").string(), "-CAfile",
                    tsa.root_pem.string(), "-untrusted", tsa.chain_pem.string()});
    EXPECT_TRUE(verified.code == 0) << verified.out << verified.err;
    // Both the exit code and the printed verdict must agree before the timestamp counts as
    // verified.
    return verified.code == 0 && contains(verified.out, "Verification: OK");
  }
  return false;
}

bool has_document_timestamp(ByteView pdf) {
  const auto found = verify::pdf::readable_instances(verify::pdf::discover_signatures(pdf).entries);
  return std::any_of(found.begin(), found.end(), [](const auto& s) { return s.is_doc_timestamp; });
}

}  // namespace

// The assertions return only from this function, so a caller that must not go on has to check for
// a fatal failure itself. The root gets the trust flags "CT,C,C"; the intermediate gets ",,",
// which makes it available for building the chain without being an anchor.
void make_nss_db(const fs::path& dir, const fs::path& root_pem, const fs::path& intermediate_pem) {
  fs::create_directories(dir);
  const std::string db = "sql:" + dir.string();
  ASSERT_EQ(run_tool("certutil", {"-N", "-d", db, "--empty-password"}).code, 0);
  ASSERT_EQ(
      run_tool("certutil", {"-A", "-d", db, "-n", "root", "-t", "CT,C,C", "-i", root_pem.string()})
          .code,
      0);
  ASSERT_EQ(run_tool("certutil",
                     {"-A", "-d", db, "-n", "inter", "-t", ",,", "-i", intermediate_pem.string()})
                .code,
            0);
}

SignedOutput inspect_signed_output(const fs::path& output, const fs::path& source,
                                   const fs::path& nss_db, const TsaTrust& tsa) {
  SignedOutput found;
  const Bytes pdf = read_file(output);
  const Bytes original = read_file(source);
  const auto pdfsig = run_tool("pdfsig", {"-nssdir", "sql:" + nss_db.string(), output.string()});
  found.pdfsig_valid = contains(pdfsig.out, "Signature Validation: Signature is Valid.");
  found.pdfsig_trusted = contains(pdfsig.out, "Certificate Validation: Certificate is Trusted.");
  EXPECT_TRUE(found.pdfsig_valid && found.pdfsig_trusted) << pdfsig.out;
  found.qpdf_clean = run_tool("qpdf", {"--check", output.string()}).code == 0;
  // The size is compared first because std::equal reads as many bytes from pdf as original has.
  // The strict comparison also rejects an output identical to its source, where nothing was
  // appended.
  found.source_is_prefix =
      pdf.size() > original.size() && std::equal(original.begin(), original.end(), pdf.begin());
  found.signature_timestamp_verifies = signature_timestamp_verifies(pdf, tsa);
  // The name is searched for in the raw bytes, so it is found only where it is written
  // uncompressed.
  found.has_dss = contains(std::string(as_text(pdf)), "/DSS");
  found.has_document_timestamp = has_document_timestamp(pdf);
  return found;
}

}  // namespace kalvex::testing
