#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/web_assets/asset_table.hpp"
#include "base/bytes.hpp"
#include "platform/shell/shell.hpp"

// The one value the desktop shell is set up from, assembled once at start-up
// and read-only afterwards.
namespace kalvex::context {

inline constexpr std::string_view kProductName = "Kalvex Masaüstü";
inline constexpr std::string_view kVersion = "0.3.2";

struct PackageInfo {
  std::string name;
  std::string version;  // what app_version answers
  std::string authors;
  std::string description;
  std::string package_name;
};

// Held for the update commands. The endpoint's {{target}}, {{arch}} and
// {{current_version}} are filled when a check runs.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;  // Base64 of the minisign public-key text; a build setting
  std::string windows_install_mode;
};

// What the endpoint's {{target}} and {{arch}} stand for in this build.
inline constexpr std::string_view kUpdateTarget = "linux";
inline constexpr std::string_view kUpdateArch = "x86_64";

struct ApplicationContext {
  std::string product_name;
  std::string version;
  std::string bundle_id;
  PackageInfo package;
  std::vector<shell::WindowDef> windows;  // "splash", then "main"
  std::string content_security_policy;
  UpdaterSettings updater;
  web_assets::AssetTable assets;
  ByteView default_window_icon;  // 32 x 32, unencoded 8-bit RGBA rows
};

ApplicationContext build(web_assets::AssetTable assets);

// The shell's settings: the application id, the windows and the server of
// our origin (the asset table under the policy).
shell::ShellSettings shell_settings(const ApplicationContext& context);

}  // namespace kalvex::context
