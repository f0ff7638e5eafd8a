#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/commands/update/package_download.hpp"
#include "core/update/manifest.hpp"

// Putting a downloaded, verified package where this installation takes it.
// The errors are the texts shown inside "Güncelleme yüklenemedi (…)."; on
// any of them nothing was put in place and no temporary file is left.
namespace kalvex::commands::update {

// The package's signature text, the version it must name and the key.
struct SignedPackage {
  const UpdaterConfig& config;
  const kalvex::update::PackageOffer& package;
  std::string_view version;  // the offered version, as the manifest writes it
};

// Replaces the AppImage file with the package (a type-2 AppImage), keeping
// the old file's permission bits, by rename: a running copy keeps its bytes.
std::expected<void, std::string> install_appimage(const SignedPackage& update,
                                                  const std::filesystem::path& appimage,
                                                  const ProgressSink& on_progress);

// The system opener, given the saved .deb.
using Opener = std::function<std::expected<void, std::string>(std::string_view path)>;

// Saves the package (a Debian package) in `updates_dir` as
// kalvex-vivu-vevar_<version>_amd64.deb, removes older ones there and hands
// it to `open`, whose failure is not one (the page names the apt command
// too). Gives the saved file's path.
std::expected<std::filesystem::path, std::string> install_deb(
    const SignedPackage& update, const std::filesystem::path& updates_dir, const Opener& open,
    const ProgressSink& on_progress);

}  // namespace kalvex::commands::update
