#pragma once

#include <filesystem>
#include <optional>
#include <string>

// How this copy of the application was installed, which decides the package
// an update needs and where it goes.
namespace kalvex::update {

enum class InstallKind { AppImage, Deb, Neither };

struct Installation {
  InstallKind kind = InstallKind::Neither;
  std::filesystem::path appimage;  // AppImage only: the file to replace
};

// What the decision reads, injectable for tests.
struct InstallProbe {
  std::filesystem::path executable;              // the real path of /proc/self/exe
  std::optional<std::string> appimage_variable;  // APPIMAGE
  std::optional<std::string> appdir_variable;    // APPDIR
  std::filesystem::path package_list = "/var/lib/dpkg/info/kalvex-vivu-vevar.list";
};

// This process's probe.
InstallProbe probe_this_process();

// AppImage when APPIMAGE and APPDIR are both set, the executable lies inside
// APPDIR and APPIMAGE is a regular file (not a link) that is a type-2
// AppImage (APPIMAGE alone is inherited by programs another AppImage
// starts); else .deb when the package's file list names the executable;
// else neither.
Installation installation(const InstallProbe& probe);

// Whether the file begins as a type-2 AppImage: ELF magic, "AI\x02" at 8.
bool is_type2_appimage(const std::filesystem::path& file);

// Whether the file begins as a Debian package: "!<arch>\ndebian-binary".
bool is_deb_package(const std::filesystem::path& file);

}  // namespace kalvex::update
