// Update packages fetched from the loopback update server: the size cap and
// the progress reports of a download, and a .deb saved, named and handed on.
#include <gtest/gtest.h>

#include <fstream>

#include "app/commands/update/package_download.hpp"
#include "app/commands/update/package_install.hpp"
#include "base/file.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/shell/system_opener.hpp"
#include "tests/support/env_overrides.hpp"
#include "tests/support/update_peer.hpp"

namespace kalvex::commands::update {
namespace {

using testing::UpdatePeer;

constexpr std::uint64_t kLimit = 300 * 1024;

Bytes filler(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

class UpdatePackageTest : public testing::UpdatePeerTest {
 protected:
  void SetUp() override {
    UpdatePeerTest::SetUp();
    config_.ca_file = peer_->root_ca();
    config_.running_version = "0.3.2";
    const auto key = file::read_all(peer_->public_key());
    ASSERT_TRUE(key);
    config_.key = kalvex::update::parse_public_key(as_text(*key)).value();
  }

  testing::TempDir dir_{"update-package"};
  UpdaterConfig config_;
};

// At the cap a package arrives whole; one byte over it fails, before the
// body when announced and once the body grows past it when not, and leaves
// no file behind.
TEST_F(UpdatePackageTest, DownloadsUpToTheCapAndNotAByteMore) {
  peer_->put("at-cap", filler(kLimit, 1));
  peer_->put("over-cap", filler(kLimit + 1, 2));
  const struct {
    const char* path;
    bool fits;
  } cases[] = {
      {"/files/at-cap", true},
      {"/chunked/files/at-cap", true},
      {"/files/over-cap", false},
      {"/chunked/files/over-cap", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto target = dir_ / "package";
    const auto staged = StagedPackage::download(
        config_, peer_->url(c.path), target, [](const auto&) {}, kLimit);
    EXPECT_EQ(staged.has_value(), c.fits) << (staged ? "" : staged.error());
    if (staged) {
      EXPECT_EQ(staged->size(), kLimit);
      EXPECT_EQ(staged->digest(),
                crypto::digest(crypto::DigestAlgorithm::Blake2b512, filler(kLimit, 1)));
    } else {
      EXPECT_NE(staged.error().find("exceeds"), std::string::npos) << staged.error();
    }
  }
  EXPECT_TRUE(names_in(dir_.path()).empty());  // a staged file goes with its object
}

// Reports of at least 64 KiB each but the last, ending at the size, with the
// announced size or none.
TEST_F(UpdatePackageTest, ReportsProgressInStepsEndingAtTheSize) {
  constexpr std::size_t kSize = 200 * 1024 + 5;
  peer_->put("progress", filler(kSize, 3));
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "with Content-Length" : "chunked");
    std::vector<kalvex::update::ProgressReport> reports;
    const auto staged = StagedPackage::download(
        config_, peer_->url(announced ? "/files/progress" : "/chunked/files/progress"),
        dir_ / "package", [&](const auto& report) { reports.push_back(report); });
    ASSERT_TRUE(staged) << staged.error();
    ASSERT_FALSE(reports.empty());
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      if (i + 1 < reports.size()) {
        EXPECT_GE(reports[i].downloaded - before, 64u * 1024);
      }
      EXPECT_EQ(reports[i].total, announced ? std::optional<std::uint64_t>(kSize) : std::nullopt);
      before = reports[i].downloaded;
    }
    EXPECT_EQ(reports.back().downloaded, kSize);
  }
}

TEST_F(UpdatePackageTest, RefusesARedirectToHttpAndAFailedStatus) {
  peer_->put("elsewhere", filler(10, 4));
  for (const std::string& path :
       {std::string("/redirect-302/http://127.0.0.1:1/files/elsewhere"), std::string("/x")}) {
    SCOPED_TRACE(path);
    const auto staged =
        StagedPackage::download(config_, peer_->url(path), dir_ / "package", [](const auto&) {});
    EXPECT_FALSE(staged);
  }
  const auto status =
      StagedPackage::download(config_, peer_->url("/status-503/x"), dir_ / "p", [](const auto&) {});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Download request failed with status: 503");
  EXPECT_TRUE(names_in(dir_.path()).empty());
}

// A verified .deb lands in the updates folder under its version's name, the
// older ones there go, and the desktop's opener is given its path (its test
// hook writes it down); an unverified one or one that is not a .deb leaves
// the folder as it was and is handed to no one.
TEST_F(UpdatePackageTest, SavesAVerifiedDebNamedByItsVersionAndHandsItOn) {
  std::string deb = "!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n";
  deb += std::string(70000, 'd');
  peer_->put("app.deb", as_bytes(deb));
  peer_->put("app.AppImage", as_bytes(std::string("\x7f"
                                                  "ELF\x02\x01\x01\x00"
                                                  "AI\x02 x",
                                                  13)));
  const auto updates = dir_ / "updates";
  std::filesystem::create_directories(updates);
  ASSERT_TRUE(file::write_all(updates / "kalvex-vivu-vevar_0.3.1_amd64.deb", as_bytes("old")));
  ASSERT_TRUE(file::write_all(updates / "notes.txt", as_bytes("kept")));

  const auto opener_log = dir_ / "opened";
  testing::EnvOverrides hook("KALVEX_OPENER_LOG", opener_log.string());
  const Opener opener = shell::run_system_opener;
  const auto install = [&](std::string_view file, std::string_view comment) {
    const kalvex::update::PackageOffer offer{peer_->url("/files/" + std::string(file)),
                                             peer_->sign(file, comment)};
    return install_deb({config_, offer, "0.3.10"}, updates, opener, [](const auto&) {});
  };

  const auto refused = install("app.deb", "version:0.3.11");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "paket imzası doğrulanamadı");
  const auto wrong_kind = install("app.AppImage", "version:0.3.10");
  ASSERT_FALSE(wrong_kind);
  EXPECT_EQ(wrong_kind.error(), "paket bu kurulum türüne uymuyor");
  EXPECT_EQ(names_in(updates),
            (std::vector<std::string>{"kalvex-vivu-vevar_0.3.1_amd64.deb", "notes.txt"}));
  EXPECT_FALSE(std::filesystem::exists(opener_log));

  const auto saved = install("app.deb", "timestamp:1\tversion:0.3.10");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, updates / "kalvex-vivu-vevar_0.3.10_amd64.deb");
  EXPECT_EQ(names_in(updates),
            (std::vector<std::string>{"kalvex-vivu-vevar_0.3.10_amd64.deb", "notes.txt"}));
  EXPECT_EQ(as_text(file::read_all(*saved).value()), deb);
  EXPECT_EQ(as_text(file::read_all(opener_log).value()), saved->string() + "\n");
}

}  // namespace
}  // namespace kalvex::commands::update
