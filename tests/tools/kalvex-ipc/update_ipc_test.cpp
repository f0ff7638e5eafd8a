// The update commands as a new user meets them, through the real dispatcher
// against the loopback update server: what counts as no newer version, an
// offer's notes and date, an install into a stand-in AppImage by rename with
// its progress events, every refusal leaving the stand-in as it was, the
// servers that cannot be reached, and concurrent calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/file.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/update_peer.hpp"
#include "tests/tools/kalvex-ipc/ipc_calls.hpp"
#include "tests/tools/kalvex-ipc/tool_run.hpp"

namespace kalvex::testing {
namespace {

using ipc::call;
using Json = nlohmann::ordered_json;
using Env = UpdatePeer::Env;

// install_update answers with this as an error when the manifest holds nothing newer, while
// check_for_update reports the same state as a normal result.
constexpr std::string_view kUpToDate = "Zaten güncel sürümü kullanıyorsunuz.";
// One text covers every signature failure below, from a wrong key to a single changed byte, so the
// cases tell the causes apart by name and not by message.
constexpr std::string_view kNotVerified = "Güncelleme yüklenemedi (paket imzası doğrulanamadı).";

const std::string kOldAppImage = stand_in_appimage(100 * 1024, 'o');
const std::string kNewAppImage = stand_in_appimage(300 * 1024, 'n');

// Notes and date left out go into the manifest as JSON null, not as missing keys.
Json manifest(std::string_view version, Json packages, Json notes = nullptr,
              Json pub_date = nullptr) {
  return {{"version", version},
          {"notes", std::move(notes)},
          {"pub_date", std::move(pub_date)},
          {"packages", std::move(packages)}};
}

// An unreadable file gives a marker text, so that it shows up as a plain mismatch in the caller's
// comparison.
std::string text_of(const std::filesystem::path& file) {
  const auto bytes = file::read_all(file);
  return bytes ? std::string(as_text(*bytes)) : "<unreadable>";
}

// The order is whatever the directory iterator gives, which is enough for comparing with a single
// expected name; a longer list would need sorting first.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

class KalvexIpcUpdates : public UpdatePeerTest {
 protected:
  void SetUp() override {
    UpdatePeerTest::SetUp();
    // The server outlives a single test, so its log is emptied here; otherwise the request counts
    // would include those of earlier tests.
    ASSERT_TRUE(peer_->server().clear_requests());
    std::filesystem::create_directories(install_dir_);
    // 0751 is an unusual mode on purpose: the install test can then tell bits carried over from
    // the old file from a common default such as 0755.
    ASSERT_TRUE(file::write_all(appimage_, as_bytes(kOldAppImage), 0751));
  }

  static void SetUpTestSuite() {
    UpdatePeerTest::SetUpTestSuite();
    if (!peer_) return;
    peer_->put("new.AppImage", as_bytes(kNewAppImage));
    std::string flipped = kNewAppImage;
    // One flipped bit keeps the length the same, so a size check could not notice it and the
    // contents themselves have to be verified.
    flipped[5000] ^= 0x01;
    peer_->put("flipped.AppImage", as_bytes(flipped));
    // This is just the beginning of an ar archive, enough to be recognised as another kind of
    // package than an AppImage; it cannot be installed.
    peer_->put("app.deb", as_bytes("!<arch>\ndebian-binary   0           0     0     100644  4  "));
  }

  // The environment of a run: this test's home, the update hooks for a
  // manifest route ("/manifest/m.json", "/no-update"), and the stand-in
  // AppImage when `appimage` (APPDIR the tool's folder, where the running
  // executable lies).
  Env env(std::string_view route, bool appimage = true) const {
    Env e = peer_->updater_env(route);
    // HOME leads into the temporary directory, which keeps a run apart from the files of whoever
    // runs the tests.
    e.emplace_back("HOME", home_.path().string());
    const auto stand_in =
        appimage_env(appimage ? std::optional(appimage_) : std::nullopt, KALVEX_BIN_DIR);
    e.insert(e.end(), stand_in.begin(), stand_in.end());
    return e;
  }

  // The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value. Callers therefore assert the size again before they index.
  std::vector<Json> replies(const std::vector<Json>& calls, const Env& env) const {
    auto out = replies_of(run_kalvex_ipc(calls, env));
    EXPECT_EQ(out.size(), calls.size());
    return out;
  }

  // How many requests the server saw whose path holds `part`.
  std::size_t requests_for(std::string_view part) const {
    const auto seen = peer_->server().requests();
    // Without this check an unreadable log would return 0 and quietly satisfy the tests that
    // expect no request.
    EXPECT_TRUE(seen);
    if (!seen) return 0;
    // The match is on a part of the path, so "/files/" also counts a download through
    // "/chunked/files/".
    return static_cast<std::size_t>(std::ranges::count_if(
        *seen, [&](const auto& request) { return request.path.find(part) != std::string::npos; }));
  }

  // The default comment signs for 0.3.10, the version most manifests here offer. A manifest with
  // another version needs a signature with its own comment if the install is to get past
  // verification.
  Json signed_entry(std::string_view file, std::string_view comment = "version:0.3.10") const {
    return peer_->package_entry(file, peer_->sign(file, comment));
  }

  // Three things are compared because each catches what the others miss: the bytes show a changed
  // file, the inode a replacement with equal bytes, and the listing a leftover temporary file.
  void expect_stand_in_unchanged(ino_t inode) const {
    EXPECT_EQ(text_of(appimage_), kOldAppImage);
    struct stat now {};
    ASSERT_EQ(::stat(appimage_.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, inode);
    EXPECT_EQ(names_in(install_dir_), std::vector<std::string>{"Kalvex.AppImage"});
  }

  // The struct starts zeroed, so a failed stat gives inode 0 along with the test failure.
  ino_t stand_in_inode() const {
    struct stat st {};
    EXPECT_EQ(::stat(appimage_.c_str(), &st), 0);
    return st.st_ino;
  }

  // Members are initialised in the order they are declared, and each path is built from the one
  // before it, so this order must stay.
  TempDir home_{"update-ipc"};
  std::filesystem::path install_dir_ = home_ / "Applications";
  std::filesystem::path appimage_ = install_dir_ / "Kalvex.AppImage";
};

// No newer version: nothing is offered and install fetches no package.
TEST_F(KalvexIpcUpdates, NoOfferAndNoPackageForTheRunningVersionOrOlder) {
  std::vector<std::string> routes = {"/no-update"};
  // The running version is 0.3.2. The list holds the same version, an older one, a pre-release,
  // which ranks below its release, and a build suffix, which has no weight in semantic versioning.
  for (const char* version : {"0.3.2", "0.3.1", "0.3.2-rc.1", "0.3.2+build.9"}) {
    // The list starts with one route, so the names run from older-1 to older-4 and no manifest
    // overwrites another.
    const std::string name = "older-" + std::to_string(routes.size());
    peer_->put_manifest(name, manifest(version, {{"appimage", signed_entry("new.AppImage")}}));
    routes.push_back("/manifest/" + name);
  }
  for (const auto& route : routes) {
    SCOPED_TRACE(route);
    const auto r = replies({call("check_for_update"), call("install_update")}, env(route));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(ipc::ok(r[0]), Json({{"status", "up_to_date"}}));
    EXPECT_EQ(ipc::err(r[1]), kUpToDate);
  }
  // The log is not cleared between routes, so this zero covers all five runs together.
  EXPECT_EQ(requests_for("/files/"), 0u);
  // One request comes from the check and one from the install, which shows that the install asks
  // the server again and does not rely on an earlier answer. The path also shows that system,
  // architecture and running version are sent.
  EXPECT_EQ(requests_for("/no-update/linux/x86_64/0.3.2"), 2u);
  expect_stand_in_unchanged(stand_in_inode());
}

TEST_F(KalvexIpcUpdates, OffersANewerVersionWithTrimmedNotesAndItsCalendarDate) {
  // 0.3.10 is newer than 0.3.2 only when the parts are compared as numbers; compared as text, "1"
  // would sort before "2" and no offer would appear.
  const Json packages = {{"appimage", signed_entry("new.AppImage")}};
  // 01:00 at +03:00 is still 22:00 on 7 March in UTC. The expected date is 8 March, so the day is
  // taken as written in the manifest and not converted.
  peer_->put_manifest("notes", manifest("0.3.10", packages, "\n \n  Hatalar giderildi.\n\n  ",
                                        "2025-03-08T01:00:00+03:00"));
  // Notes of nothing but whitespace must come out as null, not as an empty string.
  peer_->put_manifest("blank", manifest("0.3.10", packages, " \n\t\n"));
  const auto r = replies({call("check_for_update")}, env("/manifest/notes"));
  ASSERT_EQ(r.size(), 1u);
  // Comparing the dumped text also fixes the order of the keys, which a comparison of values would
  // leave less plain to read.
  EXPECT_EQ(
      ipc::ok(r[0]).dump(),
      R"({"status":"available","version":"0.3.10","notes":"Hatalar giderildi.","date":"2025-03-08"})");
  const auto blank = replies({call("check_for_update")}, env("/manifest/blank"));
  ASSERT_EQ(blank.size(), 1u);
  EXPECT_EQ(ipc::ok(blank[0]).dump(),
            R"({"status":"available","version":"0.3.10","notes":null,"date":null})");
  // A check reads the manifest and leaves the package alone.
  EXPECT_EQ(requests_for("/files/"), 0u);
}

// The package replaces the stand-in by rename (a new inode; a descriptor
// open on the old file still reads the old bytes) with its permission bits,
// leaving no temporary file; progress comes in steps with the announced
// size, or null without one.
TEST_F(KalvexIpcUpdates, InstallsIntoTheAppImageByRenameWithProgress) {
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "with Content-Length" : "chunked");
    // The first round leaves the new AppImage in place, so the old bytes and mode are put back
    // before the second.
    ASSERT_TRUE(file::write_all(appimage_, as_bytes(kOldAppImage), 0751));
    Json entry = signed_entry("new.AppImage");
    // Only the address changes. The signature stays valid because the chunked route serves the
    // same file.
    if (!announced) entry["url"] = peer_->url("/chunked/files/new.AppImage");
    peer_->put_manifest("install", manifest("0.3.10", {{"appimage", entry}}));
    const ino_t old_inode = stand_in_inode();
    // The descriptor keeps the old inode in use after the rename. That lets the old bytes be read
    // later, and it also stops the file system from giving the same inode number to the new file,
    // which would break the comparison below.
    const int old_fd = ::open(appimage_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old_fd, 0);

    const auto lines = run_kalvex_ipc({call("check_for_update"), call("install_update")},
                                      env("/manifest/install"));
    const auto r = replies_of(lines);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(ipc::ok(r[0])["version"], "0.3.10");
    // A successful install answers null; the new version is not repeated in the reply.
    EXPECT_EQ(ipc::ok(r[1]), Json(nullptr));

    std::vector<Json> progress;
    // Events stand among the replies in the output, so they are picked out by name; a line without
    // an "event" key yields an empty string and is passed over.
    for (const auto& line : lines) {
      if (line.value("event", "") == "update://progress") progress.push_back(line["payload"]);
    }
    // Steps may overshoot 64 KiB, depending on how the data arrives. With 300 KiB, steps of 80 KiB
    // would report 80, 160, 240 and 300, so four is a fair lower bound.
    ASSERT_GE(progress.size(), 4u);
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < progress.size(); ++i) {
      EXPECT_EQ(progress[i]["total"], announced ? Json(kNewAppImage.size()) : Json(nullptr));
      const auto downloaded = progress[i]["downloaded"].get<std::uint64_t>();
      // The last event carries the rest and may be smaller: after 64, 128, 192 and 256 KiB, 44 KiB
      // remain.
      if (i + 1 < progress.size()) {
        EXPECT_GE(downloaded - before, 64u * 1024);
      }
      before = downloaded;
    }
    EXPECT_EQ(progress.back()["downloaded"], kNewAppImage.size());

    EXPECT_EQ(text_of(appimage_), kNewAppImage);
    struct stat now {};
    ASSERT_EQ(::stat(appimage_.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old_inode);
    // The mask drops the file type from st_mode and keeps the permission and special bits.
    EXPECT_EQ(now.st_mode & 07777, 0751u);
    EXPECT_EQ(names_in(install_dir_), std::vector<std::string>{"Kalvex.AppImage"});
    // The buffer is one byte longer than the old file, so a read that returns exactly the old size
    // also shows that nothing was appended.
    std::string old_bytes(kOldAppImage.size() + 1, '\0');
    EXPECT_EQ(::pread(old_fd, old_bytes.data(), old_bytes.size(), 0),
              static_cast<ssize_t>(kOldAppImage.size()));
    // The spare byte goes before the comparison, as it was not filled by the read.
    old_bytes.resize(kOldAppImage.size());
    EXPECT_EQ(old_bytes, kOldAppImage);
    ::close(old_fd);
  }
}

// Nothing unverified or unfitting is put in place, and a changed offer or an
// installation that cannot update itself fetches nothing.
TEST_F(KalvexIpcUpdates, RefusedUpdatesLeaveTheAppImageAsItWas) {
  const std::string good = peer_->sign("new.AppImage", "version:0.3.10");
  const auto entry = [&](std::string_view file, std::string signature) {
    return peer_->package_entry(file, signature);
  };
  const std::string trusted_flipped = [&] {
    std::string text = good;
    // "version:" has eight characters, so this offset is the first digit of the version. The text
    // still looks well formed, but it is no longer what was signed.
    text[text.find("version:0.3.10") + 8] = '1';  // "version:1.3.10"
    return text;
  }();
  // The moving route gives the first manifest to the check and the second to the install. The user
  // has then agreed to 0.3.10 while 0.3.11 is on offer, and the install must stop.
  peer_->put_manifest("moving.1", manifest("0.3.10", {{"appimage", entry("new.AppImage", good)}}));
  peer_->put_manifest("moving.2", manifest("0.3.11", {{"appimage", entry("new.AppImage", good)}}));
  // An empty route means that the loop publishes the packages as its own manifest. A case with a
  // route brings its own and leaves the packages null.
  const struct {
    const char* name;
    Json packages;
    std::string error;
    std::string route = "";
    bool appimage = true;
  } cases[] = {
      {"legacy signature",
       {{"appimage",
         entry("new.AppImage", peer_->sign("new.AppImage", "version:0.3.10", "key", true))}},
       std::string(kNotVerified)},
      {"another key",
       {{"appimage",
         entry("new.AppImage", peer_->sign("new.AppImage", "version:0.3.10", "other"))}},
       std::string(kNotVerified)},
      {"another version signed",
       {{"appimage", entry("new.AppImage", peer_->sign("new.AppImage", "version:0.3.11"))}},
       std::string(kNotVerified)},
      {"a flipped package byte",
       {{"appimage", entry("flipped.AppImage", good)}},
       std::string(kNotVerified)},
      {"a flipped signature byte",
       {{"appimage", entry("new.AppImage", flip_in_base64_line(good, 1, 30))}},
       std::string(kNotVerified)},
      {"a flipped trusted comment",
       {{"appimage", entry("new.AppImage", trusted_flipped)}},
       std::string(kNotVerified)},
      {"a flipped global signature",
       {{"appimage", entry("new.AppImage", flip_in_base64_line(good, 3, 7))}},
       std::string(kNotVerified)},
      {"a package of the other kind",
       {{"appimage", entry("app.deb", peer_->sign("app.deb", "version:0.3.10"))}},
       "Güncelleme yüklenemedi (paket bu kurulum türüne uymuyor)."},
      {"no package for this kind",
       {{"deb", entry("app.deb", peer_->sign("app.deb", "version:0.3.10"))}},
       "Güncelleme yüklenemedi (sunucu bu kurulum türü için paket sunmuyor)."},
      {"a moving version", nullptr,
       "Güncelleme yüklenemedi (sunulan sürüm değişti (0.3.11); önce yeniden denetleyin).",
       "/manifest/moving"},
      {"no APPIMAGE",
       {{"appimage", entry("new.AppImage", good)}},
       "Güncelleme yüklenemedi (bu kurulum kendini güncelleyemez; uygulamayı AppImage ya da .deb "
       "paketinden kurun).",
       "",
       false},
  };
  // One inode serves all cases, since none of them may replace the file.
  const ino_t inode = stand_in_inode();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing for each case matters because some cases do download, and their requests would
    // spoil the zero expected of the last two.
    ASSERT_TRUE(peer_->server().clear_requests());
    if (c.route.empty()) peer_->put_manifest("refused", manifest("0.3.10", c.packages));
    const auto r = replies({call("check_for_update"), call("install_update")},
                           env(c.route.empty() ? "/manifest/refused" : c.route, c.appimage));
    ASSERT_EQ(r.size(), 2u);
    // The check still offers the version in every case, as the faults come to light when
    // installing.
    EXPECT_EQ(ipc::ok(r[0])["version"], "0.3.10");
    EXPECT_EQ(ipc::err(r[1]), c.error);
    expect_stand_in_unchanged(inode);
    // The fetch count is checked just where the refusal must come before any download. A flipped
    // package byte, by contrast, can be found only after fetching the package.
    if (!c.route.empty() || !c.appimage) {
      EXPECT_EQ(requests_for("/files/"), 0u);
    }
  }
}

TEST_F(KalvexIpcUpdates, UnreachableServersAndUnusableSettingsAreReported) {
  // The manifest itself arrives over a working route, yet its plain http package address makes the
  // check fail too, not just the install.
  peer_->put_manifest(
      "http-package",
      manifest("0.3.10",
               {{"appimage",
                 {{"url", "http://127.0.0.1:1/files/new.AppImage"}, {"signature", "eA=="}}}}));
  peer_->put_manifest("ok", manifest("0.3.10", {{"appimage", signed_entry("new.AppImage")}}));
  const auto with = [&](std::string route, std::string key, std::optional<std::string> value) {
    Env e = env(route);
    // The old entry is removed before the new one is added, so the environment does not hold two
    // values for one name.
    std::erase_if(e, [&](const auto& item) { return item.first == key; });
    e.emplace_back(std::move(key), std::move(value));
    return e;
  };
  // What stands in the brackets can depend on the network libraries, so most cases fix just the
  // beginning of a message. For HTTP 500 the prefix is the whole text.
  const struct {
    const char* name;
    Env env;
    std::string check_prefix;
    std::string install_prefix;
  } cases[] = {
      {"a closed port",
       with("", "KALVEX_UPDATE_ENDPOINT", "https://127.0.0.1:1/m/{{current_version}}"),
       "Güncelleme sunucusuna ulaşılamadı (", "Güncelleme kontrolü başarısız ("},
      {"an untrusted certificate", with("/manifest/ok", "KALVEX_UPDATE_CA_FILE", std::nullopt),
       "Güncelleme sunucusuna ulaşılamadı (", "Güncelleme kontrolü başarısız ("},
      {"HTTP 500", env("/status-500/manifest/ok"), "Güncelleme sunucusuna ulaşılamadı (HTTP 500).",
       "Güncelleme kontrolü başarısız (HTTP 500)."},
      {"an http package address", env("/manifest/http-package"),
       "Güncelleme sunucusuna ulaşılamadı (", "Güncelleme kontrolü başarısız ("},
      {"an http endpoint",
       with("", "KALVEX_UPDATE_ENDPOINT", "http://127.0.0.1:1/m/{{current_version}}"),
       "Güncelleyici başlatılamadı (", "Güncelleyici başlatılamadı ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = replies({call("check_for_update"), call("install_update")}, c.env);
    ASSERT_EQ(r.size(), 2u);
    // A failed check is still an "ok" reply whose status is "error", while the install rejects the
    // call itself.
    const Json& status = ipc::ok(r[0]);
    EXPECT_EQ(status["status"], "error");
    const std::string message = status.value("message", "");
    EXPECT_TRUE(message.starts_with(c.check_prefix) && message.ends_with(").")) << message;
    const std::string rejection = ipc::err(r[1]).get<std::string>();
    EXPECT_TRUE(rejection.starts_with(c.install_prefix) && rejection.ends_with(").")) << rejection;
  }
  EXPECT_EQ(requests_for("/files/"), 0u);
  expect_stand_in_unchanged(stand_in_inode());
}

// Checks that overlap share one request and one answer; a second install
// while one runs is refused at once, and the first one still succeeds.
TEST_F(KalvexIpcUpdates, ConcurrentChecksShareOneRequestAndInstallsRunOneAtATime) {
  peer_->put_manifest("shared", manifest("0.3.10", {{"appimage", signed_entry("new.AppImage")}}));
  // Each array is a round of calls made at the same time, and the second round follows the first.
  // The delay holds the manifest back so that the two calls of a round really overlap.
  const auto lines =
      replies_of(run_kalvex_ipc({Json::array({call("check_for_update"), call("check_for_update")}),
                                 Json::array({call("install_update"), call("install_update")})},
                                env("/delay-400/manifest/shared")));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["ok"], lines[1]["ok"]);
  EXPECT_EQ(lines[0]["ok"]["version"], "0.3.10");
  // Replies come as calls finish, so the refusal stands before the install that was started first.
  // Waiting for the running install would turn this order round.
  EXPECT_EQ(lines[2]["err"], "Güncelleme yüklenemedi (başka bir güncelleme zaten kuruluyor).");
  EXPECT_EQ(lines[3]["ok"], Json(nullptr));
  EXPECT_EQ(requests_for("/manifest/shared"), 2u);  // one per check round, one for the install
  // The refused install must not have fetched the package either.
  EXPECT_EQ(requests_for("/files/"), 1u);
  EXPECT_EQ(text_of(appimage_), kNewAppImage);
}

// The headless twin ends the tool with 0 at a restart: no reply, and no
// later line runs.
TEST_F(KalvexIpcUpdates, RestartEndsTheToolWithoutAReply) {
  // The first call shows that the tool was answering before the restart; a reply to the third
  // would show that it went on running.
  const auto lines = run_kalvex_ipc({call("app_version"), call("restart_app"), call("app_version")},
                                    env("/no-update"));
  EXPECT_EQ(replies_of(lines), std::vector<Json>{Json({{"ok", "0.3.2"}})});
}

}  // namespace
}  // namespace kalvex::testing
