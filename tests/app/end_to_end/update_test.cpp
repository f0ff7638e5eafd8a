// An update on the real window, as a new user meets it: "Güncellemeleri
// Denetle" from the Help menu against the loopback update server, the
// offered version with its date and notes, the download's progress and the
// installed text, with the program taking a stand-in file for the AppImage it
// runs from, which the signed package then replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>
#include <regex>
#include <string>
#include <thread>

#include "base/file.hpp"
#include "tests/app/end_to_end/driven_app.hpp"
#include "tests/app/end_to_end/page_steps.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/update_peer.hpp"

namespace kalvex::testing {
namespace {

using namespace std::chrono_literals;
using Json = UpdatePeer::Json;

// Large enough that the paced download shows several steps of 256 KiB.
const std::string kOldAppImage = stand_in_appimage(64 * 1024, 'o');
const std::string kNewAppImage = stand_in_appimage(2 * 1024 * 1024, 'n');

constexpr char kDialogText[] = R"(
  const dialog = document.querySelector("[role='dialog']");
  return dialog ? dialog.innerText : "";)";
// The progress text and the bar's value once the first step with the
// announced size shows (before it: the downloaded size alone).
constexpr char kProgressStep[] = R"(
  const text = document.querySelector(".update-progress__text")?.textContent ?? "";
  const bar = document.querySelector("[role='progressbar']");
  return text.startsWith("%") && bar ? [text, bar.getAttribute("aria-valuenow")] : null;)";

class UpdateInTheWindow : public UpdatePeerTest {
 protected:
  void SetUp() override {
    UpdatePeerTest::SetUp();
    std::filesystem::create_directories(appimage_.parent_path());
    ASSERT_TRUE(file::write_all(appimage_, as_bytes(kOldAppImage), 0755));
  }

  // The program's environment: its updater on `route`, and the stand-in
  // AppImage (APPDIR the build's folder of programs, where the executable
  // the driver starts lies).
  Env env(std::string_view route) const {
    Env e = peer_->updater_env(route);
    const auto stand_in = appimage_env(appimage_, KALVEX_BIN_DIR);
    e.insert(e.end(), stand_in.begin(), stand_in.end());
    return e;
  }

  std::string dialog_text(WebDriver& page) const {
    return page.execute(kDialogText).get<std::string>();
  }

  TempDir root_{"update-e2e"};
  std::filesystem::path appimage_ = root_ / "Applications" / "Kalvex.AppImage";
};

TEST_F(UpdateInTheWindow, AHelpMenuCheckInstallsTheOfferedVersionWithItsProgress) {
  peer_->put("new.AppImage", as_bytes(kNewAppImage));
  Json entry = peer_->package_entry("new.AppImage", peer_->sign("new.AppImage", "version:0.3.10"));
  // Eight pieces, 400 ms apart: long enough to see the download go on.
  entry["url"] = peer_->url("/pace-400/files/new.AppImage");
  peer_->put_manifest("offer", {{"version", "0.3.10"},
                                {"notes", "İmza paneli hızlandı.\nÇökme giderildi."},
                                {"pub_date", "2025-03-08T10:00:00Z"},
                                {"packages", {{"appimage", entry}}}});
  ASSERT_TRUE(peer_->server().clear_requests());

  DrivenApp app(env("/manifest/offer"));
  app.wait_until_ready();
  WebDriver& page = app.page();
  steps::close_start_overlays(page);

  steps::click(page, By::xpath("//button[contains(@class,'menubar__title') and "
                               "normalize-space()='Yardım']"));
  steps::click(page, By::xpath("//button[@role='menuitem' and "
                               "normalize-space()='Güncellemeleri Denetle']"));
  page.find(steps::button("İndir ve Kur"), 30s);
  const std::string offer = dialog_text(page);
  EXPECT_NE(offer.find("Yeni sürüm mevcut: 0.3.10"), std::string::npos) << offer;
  EXPECT_NE(offer.find("Yüklü sürüm: 0.3.2 · Yayın tarihi: 08.03.2025"), std::string::npos)
      << offer;
  EXPECT_NE(offer.find("İmza paneli hızlandı.\nÇökme giderildi."), std::string::npos) << offer;
  app.screenshot("offered");

  steps::click(page, steps::button("İndir ve Kur"));
  // A step between the first piece and the last: "%<n> · <x> MB / 2,0 MB"
  // with the bar at the same percentage.
  const auto progress = page.wait_until(kProgressStep, 20s, "the download's progress");
  const std::string shown = progress.at(0).get<std::string>();
  std::smatch step;
  ASSERT_TRUE(std::regex_match(shown, step, std::regex(R"(%(\d+) · \d+,\d MB / 2,0 MB)"))) << shown;
  EXPECT_EQ(progress.at(1).get<std::string>(), step[1].str());
  EXPECT_LT(std::stoi(step[1].str()), 100) << shown;
  std::cout << "progress shown: " << shown << "\n";
  // The window's picture lags the page by a frame or two.
  std::this_thread::sleep_for(300ms);
  app.screenshot("downloading");

  page.wait_until(
      "return document.body.innerText.includes('Güncelleme kuruldu (0.3.10). Yeni sürümü "
      "kullanmak için uygulama yeniden başlatılmalı.');",
      60s, "the installed text");
  EXPECT_TRUE(page.exists(steps::button("Şimdi Yeniden Başlat")));
  app.screenshot("installed");

  const auto installed = file::read_all(appimage_);
  ASSERT_TRUE(installed);
  EXPECT_TRUE(std::string(as_text(*installed)) == kNewAppImage) << "the stand-in was not replaced";
  struct stat st {};
  ASSERT_EQ(::stat(appimage_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  const auto seen = peer_->server().requests();
  ASSERT_TRUE(seen);
  EXPECT_EQ(std::ranges::count_if(
                *seen, [](const auto& r) { return r.path.find("/files/") != std::string::npos; }),
            1);
}

}  // namespace
}  // namespace kalvex::testing
