/*
 * Installs an update in one of two ways: over the running AppImage, or as a .deb saved in a
 * directory and handed to an opener. Both go through the same gate, which parses the signature,
 * downloads beside the target, and checks the package's form and then its signature. Only a
 * package that passes is renamed into place. On a refusal the staged file goes out of scope and is
 * deleted.
 */
#include "app/commands/update/package_install.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "base/file.hpp"
#include "base/io_error.hpp"
#include "core/update/install_kind.hpp"
#include "core/update/package_signature.hpp"

namespace kalvex::commands::update {
namespace {

constexpr std::string_view kNotVerified = "paket imzası doğrulanamadı";
constexpr std::string_view kOtherKind = "paket bu kurulum türüne uymuyor";
constexpr std::string_view kDebPrefix = "kalvex-vivu-vevar_";
constexpr std::string_view kDebSuffix = "_amd64.deb";

using PackageCheck = bool (*)(const std::filesystem::path&);

// Downloads the package beside `target` and checks its form and signature;
// the staged file, not yet in place.
std::expected<StagedPackage, std::string> fetch_verified(const SignedPackage& update,
                                                         const std::filesystem::path& target,
                                                         PackageCheck is_right_kind,
                                                         const ProgressSink& on_progress) {
  // A signature that does not read is refused before anything is fetched.
  const auto signature = kalvex::update::parse_signature(update.package.signature);
  if (!signature) return std::unexpected(std::string(kNotVerified));
  auto staged = StagedPackage::download(update.config, update.package.url, target, on_progress);
  if (!staged) return staged;
  // Each refusal from here on drops `staged`, and with it the downloaded file.
  if (!is_right_kind(staged->file())) return std::unexpected(std::string(kOtherKind));
  // Uses the digest taken during the download. The offered version is passed too, so a signature
  // must fit this version as well as these bytes.
  if (!kalvex::update::verifies(update.config.key, *signature, staged->digest(), update.version)) {
    return std::unexpected(std::string(kNotVerified));
  }
  return staged;
}

// The older packages of earlier updates in `dir`, all but `kept`.
void remove_older_packages(const std::filesystem::path& dir, const std::filesystem::path& kept) {
  // With an error code, a directory that cannot be opened gives an empty loop. Failed removals are
  // ignored as well, since the new package is already saved.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    // Both prefix and suffix must match: kalvex-vivu-vevar_1.2.0_amd64.deb goes, while a .deb with
    // another name stays.
    if (entry.path() != kept && name.starts_with(kDebPrefix) && name.ends_with(kDebSuffix) &&
        entry.is_regular_file(error)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

}  // namespace

std::expected<void, std::string> install_appimage(const SignedPackage& update,
                                                  const std::filesystem::path& appimage,
                                                  const ProgressSink& on_progress) {
  struct stat old {};
  // Done before the download, so a missing AppImage fails without fetching anything, and the mode
  // is known before the file is replaced.
  if (::stat(appimage.c_str(), &old) != 0) return std::unexpected(IoError::from_errno(errno).text);
  auto staged = fetch_verified(update, appimage, kalvex::update::is_type2_appimage, on_progress);
  if (!staged) return std::unexpected(std::move(staged.error()));
  // The mask drops the file type bits: 0100755 becomes 0755. The staged file is 0600, so without
  // this the new AppImage could not be executed.
  return staged->put_in_place(old.st_mode & 07777);
}

std::expected<std::filesystem::path, std::string> install_deb(
    const SignedPackage& update, const std::filesystem::path& updates_dir, const Opener& open,
    const ProgressSink& on_progress) {
  // An empty directory would make the target a relative path, saved wherever the process happens
  // to run.
  if (updates_dir.empty()) return std::unexpected("no home directory to save the package in");
  if (auto made = file::create_dirs(updates_dir, 0700); !made) {
    return std::unexpected(made.error().text);
  }
  const auto target = updates_dir / fmt::format("{}{}{}", kDebPrefix, update.version, kDebSuffix);
  auto staged = fetch_verified(update, target, kalvex::update::is_deb_package, on_progress);
  if (!staged) return std::unexpected(std::move(staged.error()));
  // No mode is given, so the saved package keeps the 0600 it was created with.
  if (auto placed = staged->put_in_place(std::nullopt); !placed) {
    return std::unexpected(std::move(placed.error()));
  }
  // Only after the new package is in place, so a failed update leaves the earlier ones alone.
  remove_older_packages(updates_dir, target);
  (void)open(target.string());
  return target;
}

}  // namespace kalvex::commands::update
