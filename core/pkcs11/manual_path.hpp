#pragma once

#include <expected>
#include <filesystem>

namespace kalvex::pkcs11::manual_path {

// Why a manually chosen module path is refused; the order is part of the contract.
enum class ManualPathReject {
  NotAbsolute,
  OutsideSystemDirs,
  TempDirectory,
  NetworkShare,
  NotFound
};

// The one rule set for a module file the user picks: it must lie where only
// the system or an administrator installs software, and never below a
// directory named tmp. Works on the text alone (never touches the file
// system); never gives NotFound.
std::expected<void, ManualPathReject> validate_manual_module_path(
    const std::filesystem::path& path);

}  // namespace kalvex::pkcs11::manual_path
