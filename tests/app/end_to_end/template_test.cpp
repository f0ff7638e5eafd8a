// A template made as a new user makes one: a PDF chosen through the dialog
// and a stamp image, a slot drawn and saved, shown again after a restart,
// exported through the save dialog and imported into a fresh HOME.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/file.hpp"
#include "base/hex.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/raster/png.hpp"
#include "tests/app/end_to_end/driven_app.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/support/pdf_builder.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using namespace std::chrono_literals;

// Marks the first element the expression gives and returns its driver handle,
// so a click reaches it as the user's own click.
std::string element(DrivenApp& app, const std::string& expression, const std::string& what) {
  app.page().wait_until("const el = " + expression +
                            "; if (!el) return null; document.querySelectorAll('[data-e2e]')"
                            ".forEach((e) => e.removeAttribute('data-e2e'));"
                            " el.setAttribute('data-e2e', '1'); return true;",
                        20s, what);
  return app.page().find(By::css("[data-e2e='1']"), 5s);
}

// The button named `text` (its label, else its text) inside `scope`.
std::string button(DrivenApp& app, const std::string& text, const std::string& scope = "body") {
  return element(app,
                 "[...document.querySelectorAll(" + nlohmann::json(scope + " button").dump() +
                     ")].find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === " +
                     nlohmann::json(text).dump() + ")",
                 "the button " + text);
}

void write_answers(const std::filesystem::path& file, const std::string& lines) {
  std::ofstream(file) << lines;
}

// Ready, past the start's notices (the driver set-up notice on a machine
// without card software, the error-report question on a first start).
void start_past_notices(DrivenApp& app) {
  app.wait_until_ready();
  steps::close_start_overlays(app.page());
}

std::string wide_png() {
  auto pixmap = raster::Pixmap::create(1000, 500);
  for (std::uint32_t y = 0; y < 500; ++y)
    for (std::uint32_t x = 0; x < 1000; ++x) {
      std::uint8_t* p = pixmap->pixel(x, y);
      p[0] = 180, p[1] = 20, p[2] = 20, p[3] = 255;
    }
  const auto png = raster::encode_png(*pixmap);
  return std::string(png->begin(), png->end());
}

TEST(TemplateEditor, MadeSavedReopenedExportedAndImportedIntoAFreshHome) {
  TempDir files("template-e2e");
  const auto pdf = files.path() / "Satın Alma.pdf";
  const auto stamp = files.path() / "kaşe.png";
  const auto bundle = files.path() / "Satin-Alma.kalvex-template.json";
  ASSERT_TRUE(file::write_all(
      pdf,
      as_bytes(build_pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                          "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]>>"}))));
  const std::string png = wide_png();
  ASSERT_TRUE(file::write_all(stamp, as_bytes(png)));
  const auto home = std::filesystem::path(std::getenv("HOME"));

  {
    write_answers(files.path() / "first", pdf.string() + "\n");
    DrivenApp app({{"KALVEX_DIALOG_ANSWERS", (files.path() / "first").string()}});
    start_past_notices(app);
    app.page().click(button(app, "Şablonlar", ".toolbar"));
    app.page().click(button(app, "Belge Aç", ".template-page__bar"));
    const std::string layer = app.page().find(By::css("[aria-label='Şablon alan katmanı']"), 20s);
    app.page().drag(layer, -200, -300, -40, -260);
    app.page().wait_until("return document.querySelectorAll('.slot-layer__slot').length === 1;",
                          10s, "the drawn slot");
    app.page().click(element(app, "document.getElementById('tab-layout')", "the layout tab"));
    // Under automation WebKit answers file inputs itself, from the keys sent
    // to them; the shell's chooser and its hook are tested without a driver.
    app.page().type(app.page().find(By::css("input[aria-label='Damga görseli dosyası']"), 5s),
                    stamp.string());
    app.page().wait_until(
        "return [...document.querySelectorAll('.appearance-editor__hint')]"
        ".some((p) => p.textContent.endsWith('.png'));",
        20s, "the stored stamp image's name");
    app.page().click(button(app, "Kaydet", ".template-page__bar"));
    steps::wait_for_text(app.page(), "kaydedildi (1 imza alanı).");
    app.settled_screenshot("template-saved");
  }
  // The stamp image is kept under its own SHA-256, at most 256 px wide.
  std::filesystem::path logo;
  for (const auto& entry : std::filesystem::directory_iterator(home / ".kalvex-qes" / "logos"))
    logo = entry.path();
  const auto stored = file::read_all(logo);
  ASSERT_TRUE(stored);
  EXPECT_EQ(logo.filename().string(), hex::encode(crypto::sha256(*stored)) + ".png");
  const auto decoded = raster::decode_png(*stored);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width(), 256u);
  EXPECT_EQ(decoded->height(), 128u);

  {
    write_answers(files.path() / "second", bundle.string() + "\n");
    DrivenApp app({{"KALVEX_DIALOG_ANSWERS", (files.path() / "second").string()}});
    start_past_notices(app);
    app.page().click(button(app, "Şablonlar", ".toolbar"));
    app.page().click(
        element(app, "document.querySelector('.saved-templates__open')", "the saved template"));
    app.page().wait_until("return document.querySelectorAll('.slot-layer__slot').length === 1;",
                          20s, "the slot on its reopened document");
    app.page().click(button(app, "Dışa Aktar"));
    steps::wait_for_text(app.page(), "Şablon dışa aktarıldı");
  }
  ASSERT_TRUE(std::filesystem::exists(bundle));

  const auto fresh = files.path() / "fresh-home";
  std::filesystem::create_directories(fresh);
  write_answers(files.path() / "third", bundle.string() + "\n");
  DrivenApp app(
      {{"KALVEX_DIALOG_ANSWERS", (files.path() / "third").string()}, {"HOME", fresh.string()}});
  start_past_notices(app);
  app.page().click(button(app, "Şablonlar", ".toolbar"));
  app.page().type(app.page().find(By::css("input[aria-label='Paket dosyası']"), 5s),
                  bundle.string());
  steps::wait_for_text(app.page(), "Şablon içe aktarıldı");
  app.page().click(
      element(app, "document.querySelector('.saved-templates__open')", "the imported template"));
  app.page().wait_until(
      "return [...document.querySelectorAll('[role=option]')]"
      ".some((o) => o.textContent.startsWith('Rol 1 · Sayfa 1'));",
      20s, "the imported slot");
  steps::wait_for_text(app.page(), "Bu şablonun kaynak belgesi kayıtlı değil.");
  app.settled_screenshot("template-imported");
}

}  // namespace
}  // namespace kalvex::testing
