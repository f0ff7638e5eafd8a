// Signs the fixture PDFs with the pades-sign tool and has independent
// checkers judge the results.
#include <gtest/gtest.h>

#include "base/file.hpp"
#include "platform/pdf/document.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::pades {
namespace {

namespace fs = std::filesystem;
using testing::ToolResult;

// Runs the signing tool with the fixture key and certificate; extra arguments go after the fixed
// ones. No exit code is checked here, so callers have to look at it before they use the output
// file. Without a --visible argument the signature is invisible.
ToolResult sign(const fs::path& in, const fs::path& out, std::vector<std::string> extra = {}) {
  const fs::path& pki = testing::pki_fixtures();
  std::vector<std::string> args{"--in",   in.string(),
                                "--out",  out.string(),
                                "--key",  (pki / "signer.key").string(),
                                "--cert", (pki / "signer.pem").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return testing::run_program(fs::path(KALVEX_BIN_DIR) / "pades-sign", args);
}

// pdfsig's verdict per signature, in file order.
std::vector<std::string> pdfsig_verdicts(const fs::path& pdf) {
  const ToolResult r =
      testing::run_tool("pdfsig", {"-nssdir", "sql:" + testing::nss_db().string(), pdf.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> verdicts;
  std::size_t at = 0;
  while ((at = r.out.find("Signature Validation: ", at)) != std::string::npos) {
    // Skips the 22 characters of the label just found, which leaves the verdict's start and also
    // lets the next search move on to the following signature.
    at += 22;
    const std::string signature = r.out.substr(at, r.out.find('\n', at) - at);
    // Searching from the current signature's position, not from the start of the output, pairs
    // this signature with the certificate line that follows it. The label is 24 characters long.
    const std::size_t cert_at = r.out.find("Certificate Validation: ", at) + 24;
    verdicts.push_back(signature + " / " +
                       r.out.substr(cert_at, r.out.find('\n', cert_at) - cert_at));
  }
  return verdicts;
}

// Both verdicts joined the way pdfsig_verdicts joins them, so one comparison covers signature and
// certificate.
constexpr std::string_view kGood = "Signature is Valid. / Certificate is Trusted.";

// `trusted_all` false: only the first signature's certificate verdict is
// required (see the rotated-pages test).
void expect_sound(const fs::path& in, const fs::path& out, std::size_t signatures,
                  bool trusted_all = true) {
  // Signing may only append: bytes covered by an earlier signature have to stay as they were, so
  // the input must reappear unchanged at the start of the output.
  const Bytes before = testing::read_file(in);
  const Bytes after = testing::read_file(out);
  // This has to stop the helper, because the comparison below reads as many bytes from the output
  // as the input has.
  ASSERT_GT(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "input is not a prefix";
  const ToolResult check = testing::run_tool("qpdf", {"--check", out.string()});
  EXPECT_EQ(check.code, 0) << out << "\n" << check.out << check.err;
  const auto verdicts = pdfsig_verdicts(out);
  // The loop indexes the verdicts up to the expected count, so a mismatch ends the helper here. It
  // returns to the calling test, which goes on.
  ASSERT_EQ(verdicts.size(), signatures) << out;
  for (std::size_t i = 0; i < signatures; ++i) {
    if (trusted_all || i == 0) {
      EXPECT_EQ(verdicts[i], kGood) << out << " #" << i + 1;
    } else {
      EXPECT_TRUE(verdicts[i].starts_with("Signature is Valid.")) << out << " #" << i + 1;
    }
  }
}

TEST(SigningIntegration, EveryFixtureSignsValidInvisiblyAndVisibly) {
  const fs::path out = testing::temp_dir("kalvex-signed");
  for (const char* name :
       {"classic", "no-eol", "cr", "rotated", "offset-box", "form", "xref-stream", "objstm-form"}) {
    // Both runs start from the unsigned fixture, so each output is expected to hold exactly one
    // signature.
    const fs::path in = testing::pdf_fixtures() / (std::string(name) + ".pdf");
    const fs::path invisible = out / (std::string(name) + "-invisible.pdf");
    const ToolResult r = sign(in, invisible);
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    expect_sound(in, invisible, 1);
    const fs::path visible = out / (std::string(name) + "-visible.pdf");
    // The first number is the page, counted from 1, and the other four place the signature on it.
    const ToolResult v = sign(in, visible, {"--visible", "1,0.55,0.8,0.35,0.12"});
    ASSERT_EQ(v.code, 0) << name << ": " << v.err;
    expect_sound(in, visible, 1);
  }
}

TEST(SigningIntegration, RotatedPagesGetVisibleSignaturesAndFormNamesContinue) {
  const fs::path out = testing::temp_dir("kalvex-rotated");
  const fs::path in = testing::pdf_fixtures() / "rotated.pdf";
  fs::path current = in;
  // This pdfsig reports "Unknown issue with Certificate" for every signature
  // after the first in a file with rotated pages, while the same containers
  // in an unrotated file are trusted (SigningTwice below); only the signature
  // verdict is required for those.
  const std::string chain = (testing::pki_fixtures() / "intermediate.pem").string();
  // Each round signs the previous round's output, so the file from round 3 must hold three
  // signatures, and the input compared with it is the one that already holds two.
  for (int page = 1; page <= 4; ++page) {
    const fs::path next = out / ("page" + std::to_string(page) + ".pdf");
    const ToolResult r = sign(
        current, next, {"--visible", std::to_string(page) + ",0.1,0.1,0.3,0.1", "--chain", chain});
    ASSERT_EQ(r.code, 0) << r.err;
    expect_sound(current, next, page, false);
    current = next;
  }
  // The last file holds all four signatures, so one listing is enough to see that numbering went
  // on from 1 to 4 across separate runs.
  const ToolResult r = testing::run_tool(
      "pdfsig", {"-nssdir", "sql:" + testing::nss_db().string(), current.string()});
  for (int n = 1; n <= 4; ++n) {
    EXPECT_NE(r.out.find("Signature Field Name: Kalvex_Signature_" + std::to_string(n)),
              std::string::npos);
  }
  // The form fixture names its field Kalvex_Signature_4 in a hex string,
  // inside an object stream in the second copy.
  for (const char* name : {"form.pdf", "objstm-form.pdf"}) {
    const fs::path signed_form = out / name;
    // New names continue after the highest number found, so 4 gives 5. A result of 1 would mean
    // that the existing name was missed because of how it is stored.
    ASSERT_EQ(sign(testing::pdf_fixtures() / name, signed_form).code, 0);
    const ToolResult f = testing::run_tool(
        "pdfsig", {"-nssdir", "sql:" + testing::nss_db().string(), signed_form.string()});
    EXPECT_NE(f.out.find("Signature Field Name: Kalvex_Signature_5"), std::string::npos) << name;
  }
}

TEST(SigningIntegration, AppearancePolicyDrawsTheVisibleSignature) {
  const fs::path out = testing::temp_dir("kalvex-policy");
  const std::string policy =
      R"({"title": "Elektronik İmza", "layout": "image-left", "image_ratio": 35,
      "border": true,
      "text_lines": [{"key": "name", "source": "from-cert", "enabled": true},
                     {"key": "date", "source": "from-cert", "enabled": true}]})";
  // The tool takes the policy as a file path, so it has to be on disk before the run.
  ASSERT_TRUE(file::write_all(out / "policy.json", as_bytes(policy)));
  const fs::path in = testing::pdf_fixtures() / "rotated.pdf";
  const ToolResult r =
      sign(in, out / "signed.pdf",
           {"--visible", "2,0.45,0.75,0.45,0.15", "--policy", (out / "policy.json").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  expect_sound(in, out / "signed.pdf", 1);
  // The image dictionary is written as plain text, so a byte search finds it without parsing the
  // PDF. Finding it shows that the policy led to a drawn picture, which the signature checks above
  // would not reveal.
  const Bytes signed_pdf = testing::read_file(out / "signed.pdf");
  EXPECT_NE(as_text(signed_pdf).find("/Subtype/Image/Width "), std::string::npos);
}

TEST(SigningIntegration, SigningTwiceAddsTheSecondFieldAndKeepsTheFirstValid) {
  const fs::path out = testing::temp_dir("kalvex-twice");
  // pdfsig trusts the certificate of a later signature only when its
  // container carries the intermediate.
  const std::vector<std::string> chain{"--chain",
                                       (testing::pki_fixtures() / "intermediate.pem").string()};
  ASSERT_EQ(sign(testing::pdf_fixtures() / "classic.pdf", out / "once.pdf", chain).code, 0);
  ASSERT_EQ(sign(out / "once.pdf", out / "twice.pdf", chain).code, 0);
  // The once-signed file is passed as the input, so the prefix check shows that the second signing
  // left the first revision untouched, and two good verdicts are required.
  expect_sound(out / "once.pdf", out / "twice.pdf", 2);
  const ToolResult r = testing::run_tool(
      "pdfsig", {"-nssdir", "sql:" + testing::nss_db().string(), (out / "twice.pdf").string()});
  EXPECT_NE(r.out.find("Signature Field Name: Kalvex_Signature_2"), std::string::npos);
}

TEST(SigningIntegration, ContainerVerifiesWithOpensslOverTheByteRanges) {
  const fs::path out = testing::temp_dir("kalvex-cms");
  const fs::path& pki = testing::pki_fixtures();
  const fs::path signed_pdf = out / "signed.pdf";
  ASSERT_EQ(sign(testing::pdf_fixtures() / "classic.pdf", signed_pdf,
                 {"--chain", (pki / "intermediate.pem").string()})
                .code,
            0);
  const Bytes pdf = testing::read_file(signed_pdf);
  const std::string text(as_text(pdf));
  // The search runs from the end to take the last range in the file, then skips the 12 characters
  // of the label and bracket to reach the first number.
  const std::size_t range_at = text.rfind("/ByteRange [") + 12;
  std::uint64_t zero, a, b, c;
  ASSERT_EQ(std::sscanf(text.c_str() + range_at, "%lu %lu %lu %lu", &zero, &a, &b, &c), 4);
  // The numbers are two pairs of offset and length: 0 and a before the container, b and c after
  // it. The second range must end exactly at the end of the file, or appended bytes would go
  // unsigned.
  ASSERT_EQ(b + c, pdf.size());
  // The signature covers the two ranges joined together, so OpenSSL is given that same sequence of
  // bytes as separate content.
  Bytes content(pdf.begin(), pdf.begin() + a);
  content.insert(content.end(), pdf.begin() + b, pdf.end());
  // The gap from a to b includes the angle brackets, so the digits start at a + 1 and number b - a
  // - 2. A gap of 32770 characters holds 32768 digits, or 16384 bytes.
  std::string hex = text.substr(a + 1, b - a - 2);
  while (hex.ends_with("00")) hex.resize(hex.size() - 2);
  Bytes cms;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    cms.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  ASSERT_TRUE(file::write_all(out / "content.bin", content));
  ASSERT_TRUE(file::write_all(out / "cms.der", cms));
  // With just the root given as an authority, the intermediate has to come from the container,
  // which is why signing was given --chain. The -binary option keeps line ends from being
  // translated, which would change the digest, and -purpose any lifts the default check that the
  // certificate is meant for S/MIME.
  const ToolResult verify = testing::run_tool(
      "openssl", {"cms", "-verify", "-binary", "-inform", "DER", "-in", (out / "cms.der").string(),
                  "-content", (out / "content.bin").string(), "-CAfile",
                  (pki / "root.pem").string(), "-purpose", "any", "-out", "/dev/null"});
  EXPECT_EQ(verify.code, 0) << verify.err;
  EXPECT_NE(verify.err.find("Verification successful"), std::string::npos) << verify.err;
}

TEST(SigningIntegration, ToolReportsTheEngineErrorAndWritesNothing) {
  const fs::path out = testing::temp_dir("kalvex-refused") / "out.pdf";
  const ToolResult r = sign(testing::pdf_fixtures() / "encrypted.pdf", out);
  EXPECT_NE(r.code, 0);
  // The whole error text is compared, so the tool's prefix, the engine's message and the final
  // line end are all fixed by this test.
  EXPECT_EQ(r.err,
            "pades-sign: pades: could not parse input PDF: encrypted documents cannot be signed\n");
  EXPECT_FALSE(fs::exists(out));
  // Reuses the path that must still be free after the refusal above. This failure comes from the
  // requested page instead of the document.
  const ToolResult beyond =
      sign(testing::pdf_fixtures() / "classic.pdf", out, {"--visible", "2,0.1,0.1,0.2,0.1"});
  EXPECT_NE(beyond.code, 0);
  EXPECT_NE(beyond.err.find("page 2 not found"), std::string::npos) << beyond.err;
}

}  // namespace
}  // namespace kalvex::pades
