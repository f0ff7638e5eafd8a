/*
 * Checks signed PDFs with pdfsig, qpdf and openssl ts, and extracts from them what those checks
 * need. signatures_of returns each signature's CMS and the bytes it covers; the CMS feeds
 * verify_signature_timestamp, and a whole entry feeds verify_document_timestamp. Both timestamp
 * checks write their inputs under fixed names in the caller's work directory and hand back a
 * ToolResult for the caller to judge, whereas expect_checkers_accept records test failures itself.
 * The work directory also keeps the NSS database, which later pdfsig calls reuse.
 */
#include "tests/tools/kalvex-ipc/signed_pdf_checks.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/verify/pdf/discover.hpp"
#include "core/verify/timestamp/token.hpp"
#include "platform/asn1/der.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::testing::signed_pdf {
namespace {

namespace fs = std::filesystem;

// Lets a check that never reached its tool report like one that did: -1 differs from the zero of a
// successful run, and the reason goes where a tool's error output would be.
ToolResult failed(std::string why) { return ToolResult{-1, "", std::move(why)}; }

// An NSS database in `dir` that trusts `root_pem` and knows `intermediate_pem`.
void make_nss_db(const fs::path& dir, const fs::path& root_pem, const fs::path& intermediate_pem) {
  fs::create_directories(dir);
  const std::string db = "sql:" + dir.string();
  ASSERT_EQ(run_tool("certutil", {"-N", "-d", db, "--empty-password"}).code, 0);
  ASSERT_EQ(
      run_tool("certutil", {"-A", "-d", db, "-n", "root", "-t", "CT,C,C", "-i", root_pem.string()})
          .code,
      0);
  // Empty trust flags make the intermediate usable in a chain but not an anchor, so trust still
  // has to come from the root.
  ASSERT_EQ(run_tool("certutil",
                     {"-A", "-d", db, "-n", "inter", "-t", ",,", "-i", intermediate_pem.string()})
                .code,
            0);
}

// The NSS database of `work`, made on first use.
std::string nss_database(const Pki& pki, const fs::path& work) {
  const fs::path dir = work / "nss";
  // Only the directory's existence is tested, so the first pki used with a work directory stays in
  // force there. Checking against another pki needs another work directory.
  if (!fs::exists(dir)) make_nss_db(dir, pki.dir / "root.pem", pki.dir / "intermediate.pem");
  return "sql:" + dir.string();
}

// These arguments are incomplete on their own: the caller must append what the token covers,
// either -digest with a hash or -data with a file.
std::vector<std::string> ts_verify_args(const fs::path& token, const Pki& pki) {
  return {"ts",
          "-verify",
          "-token_in",
          "-in",
          token.string(),
          "-CAfile",
          (pki.dir / "root.pem").string(),
          "-untrusted",
          (pki.dir / "chain.pem").string()};
}

}  // namespace

ToolResult pdfsig(const fs::path& pdf, const Pki& pki, const fs::path& work) {
  return run_tool("pdfsig", {"-nssdir", nss_database(pki, work), pdf.string()});
}

ToolResult qpdf_check(const fs::path& pdf) { return run_tool("qpdf", {"--check", pdf.string()}); }

void expect_checkers_accept(const fs::path& pdf, const Pki& pki, const fs::path& work) {
  const auto qpdf = qpdf_check(pdf);
  EXPECT_EQ(qpdf.code, 0) << qpdf.out << qpdf.err;
  // pdfsig is judged by its report and not by its exit code. Validity and trust are separate
  // lines, since a sound signature may still come from a certificate the database does not trust.
  const auto report = pdfsig(pdf, pki, work);
  EXPECT_NE(report.out.find("Signature Validation: Signature is Valid."), std::string::npos)
      << report.out << report.err;
  EXPECT_NE(report.out.find("Certificate Validation: Certificate is Trusted."), std::string::npos)
      << report.out;
}

std::vector<FoundSignature> signatures_of(const Bytes& pdf) {
  std::vector<FoundSignature> found;
  for (const auto& instance :
       verify::pdf::readable_instances(verify::pdf::discover_signatures(pdf).entries)) {
    // /Contents is the DER element padded with zero bytes.
    const auto element = asn1::read_prefix(*instance.cms_der);
    // An element that cannot be read leaves cms empty but the entry is still added, so the number
    // of signatures and their order stay true to the file.
    FoundSignature signature;
    if (element) signature.cms.assign(element->whole.begin(), element->whole.end());
    signature.doc_timestamp = instance.is_doc_timestamp;
    // The signed content comes in pieces, because a signature cannot cover the place where it is
    // itself stored. They are joined in order to form the exact bytes that were hashed.
    for (ByteView part : instance.signed_content) {
      signature.signed_bytes.insert(signature.signed_bytes.end(), part.begin(), part.end());
    }
    found.push_back(std::move(signature));
  }
  return found;
}

ToolResult verify_signature_timestamp(const Bytes& cms, const Pki& pki, const fs::path& work) {
  const auto token = verify::timestamp::extract_token_at(cms, 0);
  if (!token) return failed("the CMS has no signature timestamp");
  const fs::path path = work / "signature-timestamp.der";
  // The fixed name means each call overwrites the last token, so calls sharing a work directory
  // must not overlap.
  if (!file::write_all(path, token->token)) return failed("cannot write " + path.string());
  std::vector<std::string> args = ts_verify_args(path, pki);
  // The timestamp covers the signature value, which is returned along with the token, so its
  // SHA-256 is passed and no data file is needed.
  args.insert(args.end(), {"-digest", hex::encode(crypto::sha256(token->signature))});
  return run_tool("openssl", args);
}

ToolResult verify_document_timestamp(const FoundSignature& timestamp, const Pki& pki,
                                     const fs::path& work) {
  const fs::path token = work / "document-timestamp.der";
  const fs::path data = work / "document-timestamp.data";
  if (!file::write_all(token, timestamp.cms) || !file::write_all(data, timestamp.signed_bytes)) {
    return failed("cannot write the document timestamp's files in " + work.string());
  }
  std::vector<std::string> args = ts_verify_args(token, pki);
  // Here the token covers the document bytes themselves, so openssl gets them as a file and hashes
  // them with the algorithm the token names.
  args.insert(args.end(), {"-data", data.string()});
  return run_tool("openssl", args);
}

}  // namespace kalvex::testing::signed_pdf
