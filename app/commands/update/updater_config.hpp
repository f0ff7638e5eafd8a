#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/update/package_signature.hpp"

// What the update commands need from the build's updater settings: the one
// endpoint with its placeholders filled, the key that verifies packages and,
// in test builds, the roots trusted for update requests.
namespace kalvex::commands::update {

struct UpdaterConfig {
  std::string endpoint;  // https, {{target}}, {{arch}} and {{current_version}} filled
  kalvex::update::PublicKey key;
  std::string running_version;
  std::optional<std::filesystem::path> ca_file;  // none: the system's roots
};

struct UpdaterSettingsView {
  std::string_view endpoint;           // the built-in one, placeholders unfilled
  std::string_view public_key_base64;  // Base64 of the minisign public-key text
  std::string_view running_version;    // {{current_version}}
  std::string_view target;             // {{target}}: "linux"
  std::string_view arch;               // {{arch}}: "x86_64"
};

// The settings made usable, or why they are not (an endpoint that is not
// https, a key that does not decode). Under the test hooks
// KALVEX_UPDATE_ENDPOINT, KALVEX_UPDATE_PUBKEY_FILE and KALVEX_UPDATE_CA_FILE
// stand in for the built-in endpoint, key and the system's roots.
std::expected<UpdaterConfig, std::string> updater_config(const UpdaterSettingsView& settings);

}  // namespace kalvex::commands::update
