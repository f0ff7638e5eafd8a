// Signing a document on the real window: the PIN typed into the page reaches
// the SoftHSM2 token through the bridge and sign_pdf, and the file written
// where the save dialog answered is one that pdfsig, qpdf and openssl accept.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/file.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/app/end_to_end/signing_scenario.hpp"
#include "tests/tools/kalvex-ipc/signed_pdf_checks.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
  const auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : "";
}

class SignOnThePage : public SigningScenario {};

TEST_F(SignOnThePage, SignsAtBBAFileThatIndependentCheckersAccept) {
  const fs::path source = add_three_page_pdf("sozlesme.pdf");
  const fs::path output = docs() / "sozlesme_imzali.pdf";
  DrivenApp app(app_env());
  open_and_place(app, source, output);
  app.screenshot("placed");
  steps::sign_with_pin(app.page(), token_pin());
  EXPECT_EQ(steps::open_signed_output(app.page()), "sozlesme_imzali.pdf");
  app.screenshot("signed");

  const std::string source_text = text_of(source);
  const std::string signed_text = text_of(output);
  ASSERT_FALSE(signed_text.empty()) << "no output at " << output;
  EXPECT_TRUE(signed_text.starts_with(source_text));
  const auto updated = objects_in_update(signed_text, source_text.size());
  EXPECT_NE(std::ranges::find(updated, 4), updated.end()) << "page 2 (object 4) not updated";
  EXPECT_EQ(std::ranges::find(updated, 3), updated.end()) << "page 1 (object 3) updated";

  const auto qpdf = signed_pdf::qpdf_check(output);
  EXPECT_EQ(qpdf.code, 0) << qpdf.out << qpdf.err;
  const auto pdfsig = signed_pdf::pdfsig(output, {peers().pki_dir()}, home().path());
  EXPECT_NE(pdfsig.out.find("Signature Validation: Signature is Valid."), std::string::npos)
      << pdfsig.out << pdfsig.err;
  EXPECT_NE(pdfsig.out.find("Certificate Validation: Certificate is Trusted."), std::string::npos)
      << pdfsig.out;
  const auto signatures = signed_pdf::signatures_of(to_bytes(signed_text));
  ASSERT_EQ(signatures.size(), 1u);
  EXPECT_FALSE(signed_pdf::accepted(signed_pdf::verify_signature_timestamp(
      signatures[0].cms, {peers().pki_dir()}, home().path())));
}

}  // namespace
}  // namespace kalvex::testing
