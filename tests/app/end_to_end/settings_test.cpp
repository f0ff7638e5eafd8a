// The settings on the real window, tried as a new user tries them: the dark
// theme kept over a restart, a timestamp authority's credential stored in
// gnome-keyring on the suite's session bus with a connection test against
// the loopback authority, and the card software chosen by hand in the driver
// set-up, answered by the dialog hook.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/file.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/app/end_to_end/secret_search.hpp"
#include "tests/app/end_to_end/signing_scenario.hpp"
#include "tests/support/run.hpp"

namespace kalvex::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kTsaUser[] = "zd-kullanici";
// Odd enough that finding it in a file means it was written there.
constexpr char kTsaPassword[] = "Zd-Parola-5820461";
constexpr char kThemeShown[] = "return document.documentElement.getAttribute('data-theme');";

class SettingsInTheWindow : public SigningScenario {};

// The secret the keyring holds for the application's item `account`, empty
// when it holds none.
std::string keyring_secret(const std::string& account) {
  const auto found = run("/usr/bin/secret-tool", {"lookup", "account", account});
  if (!found) throw WebDriverError("secret-tool could not run: " + found.error());
  return found->status.success() ? found->out : "";
}

// Chooses the first qualified preset that asks for credentials and gives
// the address the page shows for it.
std::string choose_preset_needing_credentials(WebDriver& page) {
  steps::click(page, By::xpath("//label[contains(@class,'tsa-option')][.//span["
                               "normalize-space()='Kimlik gerekli']]//input[@type='radio']"));
  return page.text(page.find(
      By::xpath("//p[starts-with(normalize-space(), 'Seçilen sağlayıcı adresi:')]/strong"), 10s));
}

By credentials_button(std::string_view legend, std::string_view text) {
  return By::xpath("//fieldset[legend=" + std::string("'") + std::string(legend) +
                   "']//button[normalize-space()='" + std::string(text) + "']");
}

TEST_F(SettingsInTheWindow, DarkThemeAndATimestampCredentialOutliveARestart) {
  ASSERT_TRUE(peers().tsa().clear_requests());
  std::string preset_url;
  std::string program_output;
  {
    DrivenApp app(app_env());
    app.wait_until_ready();
    WebDriver& page = app.page();
    steps::close_start_overlays(page);
    EXPECT_EQ(page.execute(kThemeShown), "light");

    steps::choose_menu_item(page, "Ayarlar", "Genel");
    steps::click(page,
                 By::xpath("//*[@aria-label='Tema seçimi']/button[normalize-space()='Koyu']"));
    EXPECT_EQ(page.execute(kThemeShown), "dark");
    app.settled_screenshot("general-dark");

    steps::choose_menu_item(page, "Ayarlar", "TSA");
    steps::click(page, By::xpath("//label[contains(@class,'tsa-option')][.//span[normalize-space()"
                                 "='Kendi zaman damgası sunucum']]//input[@type='radio']"));
    steps::fill(page, steps::input("Adres (URL)"), peers().tsa_url());
    steps::click(page, steps::button("Bağlantıyı test et"));
    steps::wait_for_text(page, "Bağlantı başarılı. Zaman damgası sunucusu geçerli bir yanıt verdi.",
                         60s);
    app.settled_screenshot("tsa-test-passed");

    preset_url = choose_preset_needing_credentials(page);
    ASSERT_TRUE(preset_url.starts_with("https://")) << preset_url;
    steps::fill(page, steps::input("Kullanıcı adı (opsiyonel)"), kTsaUser);
    steps::fill(page, steps::input("Parola (opsiyonel)"), kTsaPassword);
    steps::click(page, credentials_button("Kimlik bilgileri (opsiyonel)", "Kaydet"));
    steps::wait_for_text(page, "Kimlik bilgileri kaydedildi.");
    app.settled_screenshot("tsa-credential-stored");
    app.stop();
    program_output = app.output();
  }
  const auto reached = peers().tsa().requests();
  ASSERT_TRUE(reached) << reached.error();
  EXPECT_EQ(reached->size(), 1u);

  const std::string secret = keyring_secret("tsa-cred:" + preset_url);
  EXPECT_THAT(secret, ::testing::HasSubstr(kTsaUser));
  EXPECT_THAT(secret, ::testing::HasSubstr(kTsaPassword));
  // The password went to the keyring only: not into the program's output,
  // its data directory or the web view's storage.
  EXPECT_EQ(program_output.find(kTsaPassword), std::string::npos);
  for (const char* folder : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    const char* path = std::getenv(folder);
    ASSERT_NE(path, nullptr) << folder;
    EXPECT_THAT(files_holding(path, kTsaPassword), ::testing::IsEmpty()) << folder;
  }
  EXPECT_THAT(files_holding(home().path(), kTsaPassword), ::testing::IsEmpty());

  DrivenApp restarted(app_env());
  restarted.wait_until_ready();
  WebDriver& page = restarted.page();
  EXPECT_EQ(page.wait_until(kThemeShown, 10s, "the page's theme"), "dark");
  steps::close_start_overlays(page);
  steps::choose_menu_item(page, "Ayarlar", "Genel");
  steps::wait_for_text(page, "Şu an tek dil desteklenmektedir.");
  EXPECT_EQ(page.execute("return document.querySelector(\"[aria-label='Tema seçimi'] "
                         "button[aria-pressed='true']\").textContent;"),
            "Koyu");
  restarted.settled_screenshot("general-dark-after-restart");
  // The preset comes back chosen, with its user name and the stored password
  // only named, once the preset list has arrived.
  steps::choose_menu_item(page, "Ayarlar", "TSA");
  const std::string user = page.find(steps::input("Kullanıcı adı (opsiyonel)"), 10s);
  const std::string password = page.find(steps::input("Parola (opsiyonel)"), 5s);
  EXPECT_EQ(page.wait_until("const [user, password] = arguments;"
                            "return password.placeholder === '' ? null :"
                            " [user.value, password.value, password.placeholder];",
                            10s, "the stored credential on the TSA page",
                            WebDriver::Json::array(
                                {WebDriver::reference(user), WebDriver::reference(password)})),
            WebDriver::Json::array({kTsaUser, "", "Kayıtlı (değiştirmek için yeniden girin)"}));
}

TEST_F(SettingsInTheWindow, TheCardSoftwareChosenByHandIsVerifiedAndItsCertificatesListed) {
  // A computer where no card software was approved yet.
  fs::remove(data_dir() / "config.json");
  const std::string module = token().module().string();
  answer_dialogs({module});
  DrivenApp app(app_env());
  app.wait_until_ready();
  WebDriver& page = app.page();
  steps::close_start_overlays(page);
  EXPECT_EQ(page.execute("return document.querySelectorAll(\"select[aria-label='Sertifika'] "
                         "option[value]:not([value=''])\").length;"),
            0);

  steps::choose_menu_item(page, "Yardım", "Sürücü Kurulumu");
  const std::string wizard = "//*[@role='dialog' and @aria-label='Sürücü Kurulum Sihirbazı']";
  steps::click(page, By::xpath(wizard + "//label[normalize-space()='Diğer / Bilmiyorum']//input"));
  steps::click(page, By::xpath(wizard + "//button[normalize-space()='İleri']"));
  steps::click(page, By::xpath(wizard + "//button[normalize-space()=\"DLL'i elle seç\"]"));
  EXPECT_EQ(
      page.text(page.find(By::xpath(wizard + "//*[contains(@class,'setup__manual-msg')]"), 60s)),
      "Kart yazılımı doğrulandı.");
  app.settled_screenshot("driver-wizard-module-verified");
  steps::click(page, By::xpath(wizard + "//button[normalize-space()='Bitti']"));

  const auto config = file::read_all(data_dir() / "config.json");
  ASSERT_TRUE(config);
  const auto settings = nlohmann::json::parse(as_text(*config));
  EXPECT_EQ(settings.value("pkcs11_module_path", ""), module);
  steps::choose_certificate(page, token_thumbprint());
}

}  // namespace
}  // namespace kalvex::testing
