/*
 * Builds the paths of the program's data by joining fixed names onto the user's home directory.
 * Each call looks the home directory up afresh, so a changed HOME shows in the next path, and a
 * missing one passes through as nullopt.
 */
#include "core/app_dirs/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kalvex::app_dirs {
namespace {

std::optional<std::filesystem::path> home_dir() {
  // An empty HOME would put the data directory in the working directory.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home);
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with `found` null when the user has no entry.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  // pw_dir points into `buffer`; the path copies it before the buffer goes.
  return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> in_data_dir(const char* name) {
  auto dir = app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / name;
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".kalvex-qes";
}

std::optional<std::filesystem::path> config_path() { return in_data_dir("config.json"); }

std::optional<std::filesystem::path> extra_roots_dir() { return in_data_dir("trusted-roots"); }

}  // namespace kalvex::app_dirs
