/*
 * Stands up an HTTPS update server for tests, with what is needed to publish signed updates on it.
 * start makes a folder with a PKI and two minisign key pairs, then runs the server over the
 * "served" subfolder. A test then puts a file there, signs it by name, and places the signature in
 * a manifest through package_entry. updater_env points the updater at this server, its root
 * certificate and a public key.
 */
#include "tests/support/update_peer.hpp"

#include <fmt/format.h>

#include "base/base64.hpp"
#include "base/file.hpp"
#include "tests/support/pki.hpp"
#include "tests/support/run.hpp"

namespace kalvex::testing {
namespace {

const std::filesystem::path kMinisign = "/usr/bin/minisign";

std::expected<void, std::string> minisign(std::vector<std::string> args) {
  const auto result = run(kMinisign, std::move(args));
  if (!result) return std::unexpected(result.error());
  if (!result->status.success()) return std::unexpected("minisign: " + result->out + result->err);
  return {};
}

}  // namespace

std::string stand_in_appimage(std::size_t filler, char fill) {
  // The length is given because the header holds a zero byte, at which a plain C string would end.
  // The literal is split so that the hex escapes do not swallow the E and the A that follow them.
  // The header is 11 bytes: 8 of ELF identification, then "AI" and 2 at offset 8.
  return std::string(
             "\x7f"
             "ELF\x02\x01\x01\x00"
             "AI\x02",
             11) +
         std::string(filler, fill);
}

UpdatePeer::Env appimage_env(const std::optional<std::filesystem::path>& appimage,
                             const std::filesystem::path& appdir) {
  // Both names are listed in either case; without an AppImage they carry no value and appdir is
  // not used.
  if (!appimage) return {{"APPIMAGE", std::nullopt}, {"APPDIR", std::nullopt}};
  return {{"APPIMAGE", appimage->string()}, {"APPDIR", appdir.string()}};
}

std::string flip_in_base64_line(std::string text, std::size_t line, std::size_t at) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i < line; ++i) begin = text.find('\n', begin) + 1;
  const std::size_t end = text.find('\n', begin);
  auto bytes = *base64::decode(std::string_view(text).substr(begin, end - begin));
  bytes[at] ^= 0x01;
  return text.replace(begin, end - begin, base64::encode(bytes));
}

std::expected<UpdatePeer, std::string> UpdatePeer::start() {
  TempDir root("update-peer");
  std::filesystem::create_directories(root / "served");
  std::filesystem::create_directories(root / "keys");
  if (auto made = make_pki(root / "pki"); !made) return std::unexpected(made.error());
  for (const char* key : {"key", "other"}) {
    const auto base = (root / "keys" / key).string();
    // With -W the secret key has no password, so that sign can run without a prompt. The "other"
    // pair allows a well-formed signature by the wrong key.
    if (auto made = minisign({"-G", "-W", "-p", base + ".pub", "-s", base + ".key"}); !made) {
      return std::unexpected(made.error());
    }
  }
  const auto pki = root / "pki";
  auto server = Peer::start(
      {.script = "update_server.py",
       .args = {"--dir", (root / "served").string()},
       .log_file = root / "server.log",
       .tls = TlsIdentity{pki / "server-chain.pem", pki / "server.key", pki / "root.pem"}});
  if (!server) return std::unexpected(server.error());
  // Moving root hands over the folder without renaming it, so the paths already given to the
  // server still hold.
  return UpdatePeer(std::move(root), std::move(*server));
}

std::filesystem::path UpdatePeer::public_key(std::string_view key) const {
  return root_ / "keys" / (std::string(key) + ".pub");
}

UpdatePeer::Env UpdatePeer::updater_env(std::string_view route) const {
  // This is a plain string and not a fmt format, so the double braces reach the updater as they
  // are.
  return {{"KALVEX_UPDATE_ENDPOINT", url(route) + "/{{target}}/{{arch}}/{{current_version}}"},
          {"KALVEX_UPDATE_CA_FILE", root_ca().string()},
          {"KALVEX_UPDATE_PUBKEY_FILE", public_key().string()}};
}

void UpdatePeer::put(std::string_view name, ByteView bytes) const {
  ASSERT_TRUE(file::write_all(served(name), bytes));
}

void UpdatePeer::put_manifest(std::string_view name, const Json& manifest) const {
  put(name, as_bytes(manifest.dump()));
}

std::string UpdatePeer::sign(std::string_view name, std::string_view trusted_comment,
                             std::string_view key, bool legacy) const {
  // Every call uses the same signature file, so the text is read back before the next one.
  const auto signature = root_ / "keys/last.minisig";
  std::vector<std::string> args = {"-S",
                                   "-s",
                                   (root_ / "keys" / (std::string(key) + ".key")).string(),
                                   "-m",
                                   served(name).string(),
                                   "-x",
                                   signature.string(),
                                   "-t",
                                   std::string(trusted_comment)};
  if (legacy) args.push_back("-l");
  const auto signed_ = minisign(std::move(args));
  EXPECT_TRUE(signed_) << signed_.error();
  const auto text = file::read_all(signature);
  EXPECT_TRUE(text);
  return text ? std::string(as_text(*text)) : "";
}

UpdatePeer::Json UpdatePeer::package_entry(std::string_view name,
                                           std::string_view signature) const {
  // The signature text is encoded whole, comment lines included, which makes it a single line for
  // the manifest.
  return {{"url", url(fmt::format("/files/{}", name))},
          {"signature", base64::encode(as_bytes(signature))}};
}

}  // namespace kalvex::testing
