// One bulk run as a new user makes it: the application driven through its
// window, signed in at the fake account service, a folder of three PDFs
// chosen through the dialog hook and signed at B-T on the SoftHSM2 token with
// the service's loopback timestamps; then the page's report downloaded and
// the run's folders opened.
#include <gtest/gtest.h>

#include <thread>

#include "base/file.hpp"
#include "tests/app/end_to_end/driven_app.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/support/fixtures.hpp"
#include "tests/tools/kalvex-ipc/bulk_session.hpp"
#include "tests/tools/kalvex-ipc/signed_pdf_checks.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using WebJson = WebDriver::Json;

// Scripts run in the page: its controls are found by their texts, as a user
// finds them.
constexpr char kClickButton[] = R"(
  const button = [...document.querySelectorAll("button")]
      .find((b) => b.textContent.trim() === arguments[0] && !b.disabled);
  if (!button) return false;
  button.click();
  return true;)";
// Returns false until the label, its select and the wanted option are present, so a caller can
// poll it. The value goes through the prototype's setter because a UI library may shadow the
// property on the element to track changes; the bubbling change event then reaches handlers placed
// higher in the page.
constexpr char kChoose[] = R"(
  const select = [...document.querySelectorAll("label")]
      .find((l) => l.textContent.startsWith(arguments[0]))?.querySelector("select");
  if (!select || ![...select.options].some((o) => o.value === arguments[1])) return false;
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, arguments[1]);
  select.dispatchEvent(new Event("change", { bubbles: true }));
  return true;)";
// innerText leaves out text that is not rendered, so a message in a hidden element does not count
// as found.
constexpr char kHasText[] = "return document.body.innerText.includes(arguments[0]);";

// Adds a driven window to the bulk fixture, with polling helpers that find controls by their
// visible text. The test starts the app itself, once the files and dialog answers it needs are in
// place.
class BulkRunInTheWindow : public BulkIpcTest {
 protected:
  // The script reads arguments[0], but wait_until is given a single text, so the script is wrapped
  // in a function and applied to the label. Dumping the label as JSON gives a quoted literal, so a
  // quote inside it cannot break the script. A missing or disabled button makes the script return
  // false, and the wait lasts up to 30 seconds.
  void click(const std::string& label) {
    app_->page().wait_until(std::string("return (function () {") + kClickButton +
                                "}).apply(null, [" + WebJson(label).dump() + "]);",
                            30s, "the button " + label);
  }
  void choose(const std::string& label, const std::string& value) {
    app_->page().wait_until(std::string("return (function () {") + kChoose + "}).apply(null, [" +
                                WebJson(label).dump() + ", " + WebJson(value).dump() + "]);",
                            30s, label + " " + value);
  }
  void wait_for_text(const std::string& text, std::chrono::milliseconds within = 30s) {
    app_->page().wait_until(std::string("return (function () {") + kHasText + "}).apply(null, [" +
                                WebJson(text).dump() + "]);",
                            within, "the text " + text);
  }
  ::kalvex::testing::Env app_env() const {
    ::kalvex::testing::Env plain;
    // An entry may come without a value; it is left out, because the result holds plain name and
    // value pairs.
    for (const auto& [name, value] : environment({}))
      if (value) plain.emplace_back(name, *value);
    return plain;
  }

  // Empty until the test calls emplace, so the environment can be prepared before the app starts.
  std::optional<DrivenApp> app_;
};

TEST_F(BulkRunInTheWindow, SignsAFolderAtBtThenSavesThePagesReportAndOpensOnlyTheRunsOwnPaths) {
  const std::vector<fs::path> files = {add_pdf("a.pdf"), add_pdf("b.pdf", "rotated.pdf"),
                                       add_pdf("c.pdf")};
  const fs::path report = home() / "kaydedilen" / "rapor.csv";
  fs::create_directories(report.parent_path());
  // The answers follow the order in which the dialogs open: the folder picker first, then the save
  // dialog for the report.
  answer_dialogs({docs().string(), report.string()});

  app_.emplace(app_env());
  app_->wait_until_ready();
  WebDriver& page = app_->page();
  steps::close_start_overlays(page);  // the tour and notices of a first start
  page.click(page.find(By::css(R"([aria-label="Toplu imza"])"), 10s));
  click("Klasör Seç");
  wait_for_text("3 belge bulundu, 3 tanesi seçili.");
  click("İleri");
  click("Evet, onaylıyorum");
  choose("Şablon", template_id_);
  page.click(page.find(By::css(R"(input[name="bulk-role"])"), 10s));
  click("İleri");

  click("Giriş Yap");
  page.type(page.find(By::css(R"(input[type="email"])"), 10s), std::string(kEmail));
  page.type(page.find(By::css(R"(input[type="password"])"), 10s), std::string(kPassword));
  page.execute(R"(document.querySelector('form button[type="submit"]').click();)");
  choose("Sertifika", token_thumbprint());
  choose("İmza seviyesi", "B-T");
  // The button stays disabled until sign-in and the token read are done, so this allows 60
  // seconds, where click would give up after 30.
  page.wait_until(R"(return [...document.querySelectorAll("button")]
      .some((b) => b.textContent.trim() === "İmzala" && !b.disabled);)",
                  60s, "İmzala enabled once signed in with the token read");
  click("İmzala");
  page.type(page.find(By::css(R"(input[aria-label="PIN"])"), 10s), token_pin());
  page.execute(R"(document.querySelector('[role="dialog"] .button--primary').click();)");
  click("Evet, hepsini imzala");
  wait_for_text("Toplu imzalama tamamlandı", 180s);
  wait_for_text("3 başarılı");

  // The bytes the page hands to the download, to compare with the saved file.
  page.execute(R"(
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob) => {
      blob.arrayBuffer().then((b) => (window.__savedReport = Array.from(new Uint8Array(b))));
      return make(blob);
    };)");
  // The wrapper above has to be in place before this click, because the page builds its blob in
  // response to it. The bytes are read asynchronously, hence the wait that follows.
  click("Raporu İndir");
  const WebJson built = page.wait_until("return window.__savedReport;", 10s, "the report");
  // Waits at most 100 times 100 ms, ten seconds in all, for the app's output to mention the saved
  // download. Running out is no failure by itself; reading the file below decides.
  for (int waited = 0; waited < 100 && !app_->output_holds("download saved"); ++waited)
    std::this_thread::sleep_for(100ms);
  const auto saved = file::read_all(report);
  ASSERT_TRUE(saved) << "the report was not saved where the dialog said";
  EXPECT_EQ(*saved, built.get<Bytes>());
  // The report starts with the UTF-8 byte order mark, followed by headings separated by
  // semicolons.
  EXPECT_TRUE(as_text(*saved).starts_with("\xEF\xBB\xBFsira;dosya_adi;kaynak_yolu;"));

  click("Çıktı klasörünü aç");
  click("Raporu Göster");
  const fs::path opened = home() / "opened";
  // The report is opened after the folder, so its path is the one to wait for, again for up to ten
  // seconds.
  for (int waited = 0; waited < 100 && read_text(opened).find("reports") == std::string::npos;
       ++waited)
    std::this_thread::sleep_for(100ms);
  const auto reports_written = reports();
  ASSERT_EQ(reports_written.size(), 1u);
  // Exact equality fixes the order of the two paths and shows that nothing else was opened.
  EXPECT_EQ(read_text(opened),
            (docs() / "imzali").string() + "\n" + reports_written[0].string() + "\n");

  // The window as the user sees it now: two frames after the last change.
  page.execute(R"(window.__painted = false;
    requestAnimationFrame(() => requestAnimationFrame(() => (window.__painted = true)));)");
  page.wait_until("return window.__painted;", 10s, "a painted frame");
  app_->screenshot("bulk-result");

  std::vector<fs::path> outputs;
  for (const auto& entry : fs::directory_iterator(docs() / "imzali")) outputs.push_back(entry);
  // Directory iteration has no fixed order, so the outputs are counted and put through the same
  // checks, without matching them to their sources.
  EXPECT_EQ(outputs.size(), files.size());
  for (const fs::path& output : outputs) {
    const auto pdfsig = signed_pdf::pdfsig(output, {peers().pki_dir()}, home() / "checks");
    EXPECT_NE(pdfsig.out.find("Signature Validation: Signature is Valid."), std::string::npos)
        << output << "\n"
        << pdfsig.out;
    // B-T: the service's timestamp over the signature, which openssl accepts.
    const auto found = signed_pdf::signatures_of(read_file(output));
    // The next step uses found[0], so a missing signature has to end the test here.
    ASSERT_EQ(found.size(), 1u) << output;
    const auto stamp = signed_pdf::verify_signature_timestamp(
        found[0].cms, {service().ca_file().parent_path()}, home() / "checks");
    EXPECT_TRUE(signed_pdf::accepted(stamp)) << stamp.out << stamp.err;
  }
}

}  // namespace
}  // namespace kalvex::testing
