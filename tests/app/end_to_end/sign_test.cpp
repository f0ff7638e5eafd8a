// Signing a document on the real window: the PIN typed into the page reaches
// the SoftHSM2 token through the bridge and sign_pdf, and the file written
// where the save dialog answered is one that pdfsig, qpdf and openssl accept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "base/file.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/app/end_to_end/secret_search.hpp"
#include "tests/app/end_to_end/signing_scenario.hpp"
#include "tests/tools/kalvex-ipc/signed_pdf_checks.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read gives an empty string, the same as an empty file, so a test that
// depends on the content asserts that it is not empty first.
std::string text_of(const fs::path& path) {
  const auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : "";
}

class SignOnThePage : public SigningScenario {};

// A token whose PIN is long and odd enough that finding it in a file means
// it was written there.
class WrongPinOnThePage : public SigningScenario {
 protected:
  // The PIN has to be in the environment before the base set-up runs, since that is where the
  // token's PIN comes from. It is removed afterwards so that suites run later in the same process
  // do not inherit it.
  static void SetUpTestSuite() {
    ::setenv("SOFTHSM_PIN", "73915824", 1);
    SigningScenario::SetUpTestSuite();
    ::unsetenv("SOFTHSM_PIN");
  }
  // Eight digits like the right PIN, so the refusal cannot come from a difference in length.
  static constexpr char kWrongPin[] = "46802753";
};

// Both attempts happen in one run of the program and on one placed field, so the second also shows
// that a refusal leaves the document ready to be signed. The searches come last, when both PINs
// have passed through the program.
TEST_F(WrongPinOnThePage, RefusesTheWrongPinThenSignsWithTheRightOneAndLogsNeither) {
  // Guards the searches below: with another PIN on the token they would look for a short or common
  // string and mean little.
  ASSERT_EQ(token_pin(), "73915824");
  const fs::path source = add_three_page_pdf("sozlesme.pdf");
  const fs::path output = docs() / "sozlesme_imzali.pdf";
  std::string program_output;
  {
    DrivenApp app(app_env());
    open_and_place(app, source, output);
    steps::sign_with_pin(app.page(), kWrongPin);
    EXPECT_THAT(steps::pin_notice(app.page()), ::testing::StartsWith("PIN hatalı."));
    app.screenshot("refused");
    // Checked between the attempts, so that the file found at the end can only come from the
    // second one.
    EXPECT_FALSE(fs::exists(output));
    steps::sign_with_pin(app.page(), token_pin());
    EXPECT_EQ(steps::open_signed_output(app.page()), "sozlesme_imzali.pdf");
    // Stopping before taking the output lets the search cover what the program prints while it
    // shuts down.
    app.stop();
    program_output = app.output();
  }
  EXPECT_TRUE(fs::exists(output));
  // One entry for each attempt: the refused signature is expected in the trail too.
  EXPECT_EQ(sign_audit_trail().size(), 2u);
  for (const std::string& pin : {std::string(kWrongPin), token_pin()}) {
    SCOPED_TRACE(pin);
    EXPECT_EQ(program_output.find(pin), std::string::npos);
    // The data directory (logs, audit log, crash reports) and the web
    // view's storage under the XDG folders.
    for (const char* folder : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
      const char* path = std::getenv(folder);
      // Has to be fatal, because building a path from a null pointer is undefined behaviour.
      ASSERT_NE(path, nullptr) << folder;
      EXPECT_THAT(files_holding(path, pin), ::testing::IsEmpty()) << folder;
    }
    EXPECT_THAT(files_holding(home().path(), pin), ::testing::IsEmpty());
  }
}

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
  // Signing must append: the source stays byte for byte as the prefix, and its length then marks
  // where the update begins.
  EXPECT_TRUE(signed_text.starts_with(source_text));
  const auto updated = objects_in_update(signed_text, source_text.size());
  // The field was drawn on page index 1, and the pages are objects 3, 4 and 5, so the update must
  // rewrite object 4 and leave object 3 alone.
  EXPECT_NE(std::ranges::find(updated, 4), updated.end()) << "page 2 (object 4) not updated";
  EXPECT_EQ(std::ranges::find(updated, 3), updated.end()) << "page 1 (object 3) updated";

  signed_pdf::expect_checkers_accept(output, {peers().pki_dir()}, home().path());
  const auto signatures = signed_pdf::signatures_of(to_bytes(signed_text));
  ASSERT_EQ(signatures.size(), 1u);
  // The counterpart of the timestamp test: a B-B signature has no timestamp, so the same
  // verification must fail here.
  EXPECT_FALSE(signed_pdf::accepted(signed_pdf::verify_signature_timestamp(
      signatures[0].cms, {peers().pki_dir()}, home().path())));
}

TEST_F(SignOnThePage, SignsWithTimestampsAtTheLevelChosenOnThePage) {
  struct Case {
    std::string label;  // of the level selector
    std::string level;
    std::size_t signatures;  // the signature and, at B-LTA, the document timestamp
  };
  const Case cases[] = {{"İmza + zaman damgası", "B-T", 1},
                        {"Uzun vadeli + arşiv damgası", "B-LTA", 2}};
  // The dialogs take their answers in order, so the list pairs each source with its output:
  // B-T.pdf, B-T_imzali.pdf, B-LTA.pdf, B-LTA_imzali.pdf. The signing loop must visit the cases in
  // this same order.
  std::vector<std::string> answers;
  for (const Case& c : cases) {
    answers.push_back(add_three_page_pdf(c.level + ".pdf").string());
    answers.push_back((docs() / (c.level + "_imzali.pdf")).string());
  }
  answer_dialogs(answers);
  DrivenApp app(app_env());
  app.wait_until_ready();
  WebDriver& page = app.page();
  // The loopback authority as the user's choice for both timestamps (its
  // settings page stores them so).
  page.execute(
      "localStorage.setItem('vivu-vevar.tsa.selection', JSON.stringify({id: 'custom',"
      " kind: 'direct', url: arguments[0], useStoredCredential: false}));"
      "localStorage.setItem('vivu-vevar.archive-tsa-url', arguments[0]);",
      WebDriver::Json::array({peers().tsa_url()}));
  steps::close_start_overlays(page);
  steps::sign_in(page, kEmail, kPassword);

  const signed_pdf::Pki pki{peers().pki_dir()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    steps::open_document_from_menu(page, 3);
    steps::draw_field(page, 1);
    steps::choose_level(page, c.label);
    steps::choose_certificate(page, token_thumbprint());
    steps::sign_with_pin(page, token_pin());
    EXPECT_EQ(steps::open_signed_output(page), c.level + "_imzali.pdf");
    app.screenshot("signed-" + c.level);

    const auto signatures =
        signed_pdf::signatures_of(to_bytes(text_of(docs() / (c.level + "_imzali.pdf"))));
    // Fatal because the entries are indexed next: entry 0 at both levels, entry 1 at B-LTA only.
    ASSERT_EQ(signatures.size(), c.signatures);
    const auto timestamp =
        signed_pdf::verify_signature_timestamp(signatures[0].cms, pki, home().path());
    EXPECT_TRUE(signed_pdf::accepted(timestamp)) << timestamp.out << timestamp.err;
    if (c.signatures == 2) {
      // The second entry must be a document timestamp, not another signature by the user, before
      // it is verified as one.
      ASSERT_TRUE(signatures[1].doc_timestamp);
      const auto archive = signed_pdf::verify_document_timestamp(signatures[1], pki, home().path());
      EXPECT_TRUE(signed_pdf::accepted(archive)) << archive.out << archive.err;
    }
  }
}

}  // namespace
}  // namespace kalvex::testing
