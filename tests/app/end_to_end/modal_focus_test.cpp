// Keyboard focus in a modal dialog of the real window: WebKitGTK names the
// keys as X11 gives them, so Shift+Tab is tried here and not only in Chromium.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "base/file.hpp"
#include "tests/app/end_to_end/driven_app.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/fixtures/softhsm/softhsm_token.hpp"
#include "tests/support/account_service.hpp"
#include "tests/support/pdf_builder.hpp"
#include "tests/support/run.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {
namespace {

using namespace std::chrono_literals;

// In the WebDriver standard's key table U+E008 is Shift and U+E004 is Tab; the modifier comes
// first in the chord.
const std::vector<std::string> kShiftTab = {"\uE008", "\uE004"};

// Focus falls back to the body when no element holds it, so the body counts as having lost the
// dialog. The check accepts an element inside any role=dialog, whichever dialog that is.
constexpr char kFocusInDialog[] =
    "const active = document.activeElement;"
    "return active !== null && active !== document.body && active.closest('[role=dialog]') !== "
    "null;";

const std::string kArrowUp = "\uE013";
constexpr char kPassword[] = "Dogru-Parola-42";

// sha256sum prints 64 hex digits, then a separator and the file name; the substr keeps the digits.
std::string sha256_of(const std::filesystem::path& file) {
  const auto summed = run("/usr/bin/sha256sum", {file.string()});
  if (!summed || !summed->status.success()) throw WebDriverError("sha256sum failed");
  return summed->out.substr(0, 64);
}

// The SoftHSM token's module approved in the program's settings, as the
// driver wizard's manual path leaves it.
void approve_module(const std::filesystem::path& module) {
  // This is the folder under HOME whose logs DrivenApp keeps after a failure. The test calls this
  // before it starts the program, so the settings are in place from the first moment.
  const auto data = std::filesystem::path(std::getenv("HOME")) / ".kalvex-qes";
  std::filesystem::create_directories(data);
  // Folder 0700 and file 0600: access for the owner alone.
  std::filesystem::permissions(data, std::filesystem::perms::owner_all);
  const std::string config = nlohmann::json{
      {"pkcs11_module_path", module.string()},
      {"pkcs11_module_sha256",
       sha256_of(module)}}.dump();
  if (!file::write_all(data / "config.json", as_bytes(config), 0600))
    throw WebDriverError("config.json not written");
}

// Signed in, with the token's two certificates and a field drawn on an open
// one-page document: the PIN dialog stands over the certificate list.
TEST(ModalDialogs, ShiftTabInThePinDialogNeverReachesTheCertificateList) {
  // Token, account service and temporary files are declared before the app. Locals are destroyed
  // in reverse order, so the program ends while the things it uses still exist.
  auto token = SoftHsmToken::create();
  ASSERT_TRUE(token) << token.error();
  auto accounts = AccountService::start();
  ASSERT_TRUE(accounts) << accounts.error();
  accounts->seed({{"users", {{{"email", "ayse@example.com"}, {"password", kPassword}}}}});
  approve_module((*token)->module());
  TempDir files;
  const auto pdf = files.path() / "sozlesme.pdf";
  const std::string page =
      build_pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]>>"});
  ASSERT_TRUE(file::write_all(pdf, as_bytes(page)));
  // Holds a single line, the PDF's path, for the one file dialog this test opens with the Aç
  // button.
  const auto answers = files.path() / "answers";
  ASSERT_TRUE(file::write_all(answers, as_bytes(pdf.string() + "\n")));

  DrivenApp app({{"KALVEX_API_BASE_URL", accounts->base_url()},
                 {"KALVEX_API_CA_FILE", accounts->ca_file().string()},
                 {"KALVEX_DIALOG_ANSWERS", answers.string()}});
  app.wait_until_ready();
  WebDriver& driver = app.page();
  steps::close_start_overlays(driver);

  // Waiting for the second option, not just the list, makes sure the token's certificates have
  // been read before the test goes on.
  driver.find(By::css("select[aria-label=Sertifika] option:nth-child(2)"), 30s);
  driver.click(driver.find(By::css(".token-panel .button--primary"), 5s));
  driver.type(driver.find(By::css("[role=dialog] input[type=email]"), 10s), "ayse@example.com");
  driver.type(driver.find(By::css("[role=dialog] input[aria-label=Şifre]"), 5s), kPassword);
  // Not remembered: the session's keychain has no unlocked collection here.
  driver.click(driver.find(By::css("[role=dialog] .auth__remember input[type=checkbox]"), 5s));
  driver.click(driver.find(By::css("[role=dialog] button[type=submit]"), 5s));
  driver.wait_until("return document.querySelector('[role=dialog]') === null;", 20s,
                    "the signed-in page");

  driver.click(driver.find(By::css(".toolbar button[aria-label=Aç]"), 5s));
  const std::string layer = driver.find(By::css("[aria-label='Alan yerleştirme katmanı']"), 30s);
  // The two corners span a field of 120 by 60: from -120 to 0 across and from -200 to -140 down.
  driver.drag(layer, -120, -200, 0, -140);
  // The :not([disabled]) makes the search wait until the button is enabled, so the click cannot
  // come too early after the drag.
  driver.click(driver.find(By::css(".toolbar button[aria-label=İmzala]:not([disabled])"), 10s));
  driver.find(By::css("[role=dialog][aria-label='PIN girişi']"), 10s);
  // Read before the first key press, as the value the list must still have after the loop.
  const auto chosen =
      driver.execute("return document.querySelector('select[aria-label=Sertifika]').value;");
  // Counts the dialog's enabled buttons and inputs. Two presses more than that take the focus past
  // the first control and round again: with 4 controls the loop presses 6 times.
  const int stops = driver
                        .execute(
                            "return document.querySelectorAll('[role=dialog] "
                            "button:not([disabled]), [role=dialog] input:not([disabled])').length;")
                        .get<int>();
  for (int i = 0; i < stops + 2; ++i) {
    driver.press(kShiftTab);
    // Polls for up to 2 s and throws if the focus stays outside; the number in the message tells
    // which press lost it.
    driver.wait_until(kFocusInDialog, 2s,
                      "the focus in the PIN dialog after Shift+Tab " + std::to_string(i + 1));
    // Arrow Up moves the choice in a focused select, so a focus that slipped to the certificate
    // list can show up as a changed value below.
    driver.press({kArrowUp});
  }
  EXPECT_EQ(driver.execute("return document.querySelector('select[aria-label=Sertifika]').value;"),
            chosen);
  // An inert element and its contents take no focus, so this checks the cause where the comparison
  // above checks the effect.
  EXPECT_EQ(driver.execute("return document.getElementById('root').inert;"), true);
  app.screenshot("pin-dialog-after-shift-tab");
}

// Focus in About depends on neither token nor account, so the program starts with the default
// environment.
TEST(ModalDialogs, ShiftTabInAboutNeverLeavesTheDialog) {
  DrivenApp app;
  app.wait_until_ready();
  WebDriver& page = app.page();
  steps::close_start_overlays(page);

  // Menu and entry are picked by position and class, not by text: moving the fifth menu or the
  // separated entry changes what gets opened.
  page.click(page.find(By::css(".menubar__menu:nth-child(5) > .menubar__title"), 10s));
  page.click(page.find(By::css(".menubar__dropdown .menubar__item--separated"), 5s));
  page.find(By::css("[role=dialog][aria-modal=true]"), 10s);
  // The list hangs on window so that a later execute call can still read it. The listener runs in
  // the capture phase, before a handler further down can stop the event, and must be in place
  // before the first press.
  page.execute(
      "window.__keys = [];"
      "document.addEventListener('keydown', (e) => window.__keys.push([e.key, e.code, e.keyCode, "
      "e.shiftKey]), true);");
  // Each press is checked before the next one, so a focus that leaves and comes back later is
  // still noticed.
  for (int i = 0; i < 3; ++i) {
    page.press(kShiftTab);
    page.wait_until(kFocusInDialog, 2s,
                    "the focus in the dialog after Shift+Tab " + std::to_string(i + 1));
  }
  // Printed for the reader of the log and not checked: it shows which key name and code WebKitGTK
  // delivered for Shift+Tab.
  std::cout << "keydown as the page saw it: " << page.execute("return window.__keys;").dump()
            << "\n";
  // Behind the dialog the page is inert: the side panel takes no focus.
  EXPECT_EQ(
      page.execute("return document.querySelector('.side-panel').closest('[inert]') !== null;"),
      true);
  app.screenshot("about-after-shift-tab");
}

}  // namespace
}  // namespace kalvex::testing
