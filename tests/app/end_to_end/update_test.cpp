// An update on the real window, as a new user meets it: "Güncellemeleri
// Denetle" from the Help menu against the loopback update server, the
// offered version with its date and notes, the download's progress and the
// installed text, with the program taking a stand-in file for the AppImage it
// runs from, which the signed package then replaces; a package that fails
// its signature check is reported once and leaves the stand-in as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>
#include <regex>
#include <string>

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

  // Offers 0.3.10 with its date and notes; its AppImage is the served
  // `file` with the signature minisign made for `signed_file`, fetched
  // through `knobs`.
  void offer(std::string_view file, std::string_view signed_file, std::string_view knobs) const {
    Json entry = peer_->package_entry(file, peer_->sign(signed_file, "version:0.3.10"));
    entry["url"] = peer_->url(std::string(knobs) + "/files/" + std::string(file));
    peer_->put_manifest("offer", {{"version", "0.3.10"},
                                  {"notes", "İmza paneli hızlandı.\nÇökme giderildi."},
                                  {"pub_date", "2025-03-08T10:00:00Z"},
                                  {"packages", {{"appimage", entry}}}});
    ASSERT_TRUE(peer_->server().clear_requests());
  }

  // Waits for the program, closes what a first start shows and asks for
  // updates from the Help menu; gives the offer's dialog text.
  static std::string check_from_help_menu(DrivenApp& app) {
    app.wait_until_ready();
    WebDriver& page = app.page();
    steps::close_start_overlays(page);
    steps::choose_menu_item(page, "Yardım", "Güncellemeleri Denetle");
    page.find(steps::button("İndir ve Kur"), 30s);
    return page.execute(kDialogText).get<std::string>();
  }

  std::size_t package_requests() const {
    const auto seen = peer_->server().requests();
    EXPECT_TRUE(seen);
    if (!seen) return 0;
    return static_cast<std::size_t>(std::ranges::count_if(
        *seen, [](const auto& r) { return r.path.find("/files/") != std::string::npos; }));
  }

  TempDir root_{"update-e2e"};
  std::filesystem::path appimage_ = root_ / "Applications" / "Kalvex.AppImage";
};

TEST_F(UpdateInTheWindow, AHelpMenuCheckInstallsTheOfferedVersionWithItsProgress) {
  peer_->put("new.AppImage", as_bytes(kNewAppImage));
  // Eight pieces, 400 ms apart: long enough to see the download go on.
  offer("new.AppImage", "new.AppImage", "/pace-400");
  DrivenApp app(env("/manifest/offer"));
  const std::string offered = check_from_help_menu(app);
  EXPECT_NE(offered.find("Yeni sürüm mevcut: 0.3.10"), std::string::npos) << offered;
  EXPECT_NE(offered.find("Yüklü sürüm: 0.3.2 · Yayın tarihi: 08.03.2025"), std::string::npos)
      << offered;
  EXPECT_NE(offered.find("İmza paneli hızlandı.\nÇökme giderildi."), std::string::npos) << offered;
  app.settled_screenshot("offered");

  WebDriver& page = app.page();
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
  app.settled_screenshot("downloading");

  page.wait_until(
      "return document.body.innerText.includes('Güncelleme kuruldu (0.3.10). Yeni sürümü "
      "kullanmak için uygulama yeniden başlatılmalı.');",
      60s, "the installed text");
  EXPECT_TRUE(page.exists(steps::button("Şimdi Yeniden Başlat")));
  app.settled_screenshot("installed");

  const auto installed = file::read_all(appimage_);
  ASSERT_TRUE(installed);
  EXPECT_TRUE(std::string(as_text(*installed)) == kNewAppImage) << "the stand-in was not replaced";
  struct stat st {};
  ASSERT_EQ(::stat(appimage_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(package_requests(), 1u);
}

TEST_F(UpdateInTheWindow, APackageFailingItsSignatureIsReportedOnceAndInstallsNothing) {
  peer_->put("new.AppImage", as_bytes(kNewAppImage));
  std::string flipped = kNewAppImage;
  flipped[5000] ^= 0x01;
  peer_->put("flipped.AppImage", as_bytes(flipped));
  offer("flipped.AppImage", "new.AppImage", "");
  DrivenApp app(env("/manifest/offer"));
  check_from_help_menu(app);
  WebDriver& page = app.page();

  steps::click(page, steps::button("İndir ve Kur"));
  const auto alert = page.find(By::css("[role='dialog'] [role='alert']"), 60s);
  EXPECT_EQ(page.text(alert), "Güncelleme yüklenemedi (paket imzası doğrulanamadı).");
  EXPECT_TRUE(page.exists(steps::button("Kapat")));
  app.settled_screenshot("refused");

  const auto kept = file::read_all(appimage_);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(std::string(as_text(*kept)) == kOldAppImage) << "the stand-in was changed";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(appimage_.parent_path()), {}), 1)
      << "a staged file was left beside the stand-in";
  EXPECT_EQ(package_requests(), 1u);
}

}  // namespace
}  // namespace kalvex::testing
