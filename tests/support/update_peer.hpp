#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "tests/support/peer.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::testing {

// The loopback update server (tests/peers/update_server.py) over a folder of
// its own, serving https with the test PKI's server certificate, and two
// minisign key pairs ("key", "other") made by the minisign tool to sign its
// packages with.
class UpdatePeer {
 public:
  using Json = nlohmann::ordered_json;
  // Variables set (value) or removed (none) for a program.
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

  static std::expected<UpdatePeer, std::string> start();

  Peer& server() { return server_; }
  // "https://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const { return server_.url(path); }
  // The root that issued the server's certificate (PEM).
  std::filesystem::path root_ca() const { return root_ / "pki/root.pem"; }
  // The public key file of a key pair, as minisign -G writes it.
  std::filesystem::path public_key(std::string_view key = "key") const;
  // A file of the served folder (/files/<name>, /manifest/<name>).
  std::filesystem::path served(std::string_view name) const { return root_ / "served" / name; }

  // The test hooks that point a program's updater at `route` of this server
  // ("/manifest/<name>", "/no-update", knobs first) with the placeholders
  // after it, trusting the server's root and the key pair "key".
  Env updater_env(std::string_view route) const;

  void put(std::string_view name, ByteView bytes) const;
  void put_manifest(std::string_view name, const Json& manifest) const;

  // The signature file minisign writes for the served file `name` with this
  // trusted comment; `legacy` signs the file itself instead of its hash.
  std::string sign(std::string_view name, std::string_view trusted_comment,
                   std::string_view key = "key", bool legacy = false) const;
  // A manifest's package entry for the served file: its https address and
  // the Base64 of `signature`.
  Json package_entry(std::string_view name, std::string_view signature) const;

 private:
  UpdatePeer(TempDir root, Peer server) : root_(std::move(root)), server_(std::move(server)) {}

  TempDir root_;
  Peer server_;
};

// The bytes of a stand-in type-2 AppImage: the head the install checks read
// (ELF magic, "AI\x02" at 8), then `filler` bytes of `fill`.
std::string stand_in_appimage(std::size_t filler, char fill);

// APPIMAGE and APPDIR as the AppImage runtime sets them, under which a program
// whose executable lies in `appdir` takes `appimage` for the file it runs
// from; without `appimage` both are removed.
UpdatePeer::Env appimage_env(const std::optional<std::filesystem::path>& appimage,
                             const std::filesystem::path& appdir);

// A signature or key file `text` whose Base64 line `line` (from 0) has one
// bit of its byte `at` flipped.
std::string flip_in_base64_line(std::string text, std::size_t line, std::size_t at);

// A test suite whose tests share one UpdatePeer, started before the first
// test; each fails with the reason when it could not start.
class UpdatePeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = UpdatePeer::start();
    if (!started) {
      start_error_ = started.error();
      return;
    }
    peer_.emplace(std::move(*started));
  }
  static void TearDownTestSuite() { peer_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(peer_) << "the update server did not start: " << start_error_;
  }

  static inline std::optional<UpdatePeer> peer_;
  static inline std::string start_error_;
};

}  // namespace kalvex::testing
