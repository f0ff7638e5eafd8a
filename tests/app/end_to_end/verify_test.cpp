// Verifying as a user does in the real window: a file signed with the test
// CA, first untrusted, then trusted after its root is added from a file in
// the settings, and a folder with an unsigned and an unreadable file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "tests/app/end_to_end/driven_app.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/support/fixtures.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = WebDriver::Json;

// The element matching `css` whose text is `label`, once there is one. An
// element comes back from the page as an object of one member, its reference.
std::string element_with_text(WebDriver& page, std::string_view css, std::string_view label) {
  const std::string script = "return [...document.querySelectorAll(" + Json(css).dump() +
                             ")].find((e) => e.textContent.trim() === " + Json(label).dump() +
                             ") ?? null;";
  const Json found = page.wait_until(script, 20s, label);
  return found.begin().value().get<std::string>();
}

void click_text(WebDriver& page, std::string_view css, std::string_view label) {
  page.click(element_with_text(page, css, label));
}

// Waits until the text of the element matching `css` holds `part`.
void wait_for_text(WebDriver& page, std::string_view css, std::string_view part) {
  page.wait_until("const e = document.querySelector(" + Json(css).dump() +
                      "); return e !== null && e.innerText.includes(" + Json(part).dump() + ");",
                  30s, part);
}

// "Belge Seç…", the file dialog answered by the hook; waits for the side
// panel's trust line and overall verdict.
void verify_chosen_file(WebDriver& page, std::string_view trust_line, std::string_view verdict) {
  click_text(page, ".verify-view__bar button", "Belge Seç…");
  wait_for_text(page, ".sig-panel", trust_line);
  wait_for_text(page, ".sig-panel__summary", verdict);
}

fs::path signed_pdf(const fs::path& folder) {
  const fs::path& pki = pki_fixtures();
  const fs::path out = folder / "imzali-sozlesme.pdf";
  const auto r =
      run_program(fs::path(KALVEX_BIN_DIR) / "pades-sign",
                  {"--in", (pdf_fixtures() / "classic.pdf").string(), "--out", out.string(),
                   "--key", (pki / "signer.key").string(), "--cert", (pki / "signer.pem").string(),
                   "--chain", (pki / "intermediate.pem").string(), "--level", "B-B"});
  EXPECT_EQ(r.code, 0) << r.err;
  return out;
}

TEST(VerificationInTheWindow, TrustsTheTestCaOnceAddedAndCountsAFolder) {
  const fs::path work = temp_dir("verify-e2e");
  const fs::path folder = work / "Gelen Belgeler";
  fs::create_directories(folder);
  const fs::path signed_file = signed_pdf(folder);
  fs::copy_file(pdf_fixtures() / "classic.pdf", folder / "imzasiz.pdf");
  // Too large to verify: unreadable for the folder run even to root.
  std::ofstream(folder / "buyuk.pdf").close();
  fs::resize_file(folder / "buyuk.pdf", 257ull * 1024 * 1024);

  const fs::path answers = work / "dialog-answers";
  std::ofstream(answers) << signed_file.string() << "\n"
                         << (pki_fixtures() / "root.pem").string() << "\n"
                         << signed_file.string() << "\n"
                         << folder.string() << "\n";
  DrivenApp app({{"KALVEX_DIALOG_ANSWERS", answers.string()}});
  app.wait_until_ready();
  WebDriver& page = app.page();
  steps::close_start_overlays(page);

  page.click(page.find(By::css(R"(button[aria-label="Belge doğrula"])"), 20s));
  verify_chosen_file(page, "Güvenilen köke ulaşılamadı (test/harici sertifika olabilir)",
                     "İmzalar: Doğrulanamadı");

  click_text(page, ".menubar__title", "Ayarlar");
  click_text(page, ".menubar__item", "Doğrulama");
  click_text(page, ".trust-roots button", "Dosyadan Ekle…");
  wait_for_text(page, ".trust-preview", "Kalvex Test Root CA");
  click_text(page, ".trust-preview button", "Güvenilenlere Ekle");
  wait_for_text(page, ".trust-roots__success",
                "\"Kalvex Test Root CA\" güvenilen köklere eklendi.");

  click_text(page, ".settings-page button", "Belge Doğrula aracını aç");
  verify_chosen_file(page, "Güvenilen kök doğrulandı", "İmzalar: Geçerli");

  click_text(page, ".verify-view__bar button", "Klasör Doğrula…");
  wait_for_text(page, ".verify-view__body",
                "3 dosya tarandı · 1 geçerli · 0 doğrulanamadı · 0 geçersiz · 2 imzasız");
  app.screenshot("folder-verified");
}

}  // namespace
}  // namespace kalvex::testing
