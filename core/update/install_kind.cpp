/*
 * Finds out how the running program was installed and recognises two package formats by their
 * first bytes. probe_this_process collects the executable's path and the environment, and
 * installation judges that probe, trying the AppImage first and the dpkg file list second. A path
 * that cannot be resolved or a file that cannot be read counts as a no, not as an error.
 */
#include "core/update/install_kind.hpp"

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace kalvex::update {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return std::string(value);
}

// Only `dir` is resolved here. `file` must already be canonical, because the comparison is purely
// lexical and would not see through links.
bool is_inside(const std::filesystem::path& file, const std::filesystem::path& dir) {
  std::error_code error;
  const auto root = std::filesystem::canonical(dir, error);
  if (error) return false;
  const auto relative = file.lexically_relative(root);
  // With root /tmp/m, /tmp/m/usr/bin/x gives usr/bin/x and is inside, while /usr/bin/x gives
  // ../../usr/bin/x and is not. An empty `file` gives an empty result and counts as outside.
  return !relative.empty() && *relative.begin() != "..";
}

bool lists(const std::filesystem::path& package_list, const std::filesystem::path& executable) {
  std::ifstream in(package_list);
  for (std::string line; std::getline(in, line);) {
    if (line == executable.native()) return true;
  }
  return false;
}

}  // namespace

InstallProbe probe_this_process() {
  InstallProbe probe;
  std::error_code error;
  // On failure the path is left empty, which installation turns into Neither, so the error needs
  // no separate handling.
  probe.executable = std::filesystem::canonical("/proc/self/exe", error);
  probe.appimage_variable = variable("APPIMAGE");
  probe.appdir_variable = variable("APPDIR");
  return probe;
}

bool is_type2_appimage(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Eleven bytes reach from the ELF magic at 0 to the end of the type mark at 8 to 10; a shorter
  // file fails the read.
  std::array<char, 11> head{};
  if (!in.read(head.data(), head.size())) return false;
  // The literal is in two pieces because E is a hex digit and would otherwise be taken into the
  // \x7f escape.
  return std::memcmp(head.data(),
                     "\x7f"
                     "ELF",
                     4) == 0 &&
         std::memcmp(head.data() + 8, "AI\x02", 3) == 0;
}

bool is_deb_package(const std::filesystem::path& file) {
  constexpr std::string_view kHead = "!<arch>\ndebian-binary";
  std::ifstream in(file, std::ios::binary);
  std::array<char, kHead.size()> head{};
  if (!in.read(head.data(), head.size())) return false;
  return std::string_view(head.data(), head.size()) == kHead;
}

Installation installation(const InstallProbe& probe) {
  if (probe.appimage_variable && probe.appdir_variable &&
      is_inside(probe.executable, *probe.appdir_variable)) {
    const std::filesystem::path appimage = *probe.appimage_variable;
    std::error_code error;
    // symlink_status looks at the link itself, where status would follow it to its target.
    if (std::filesystem::symlink_status(appimage, error).type() ==
            std::filesystem::file_type::regular &&
        is_type2_appimage(appimage)) {
      return {InstallKind::AppImage, appimage};
    }
  }
  if (!probe.executable.empty() && lists(probe.package_list, probe.executable)) {
    return {InstallKind::Deb, {}};
  }
  return {};
}

}  // namespace kalvex::update
