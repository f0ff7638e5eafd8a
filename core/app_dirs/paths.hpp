#pragma once

#include <filesystem>
#include <optional>

namespace kalvex::app_dirs {

// `.kalvex-qes` in the home directory: HOME when set and not empty, else the
// user database.
// None when neither gives a home directory. Nothing here creates it.
std::optional<std::filesystem::path> app_data_dir();
std::optional<std::filesystem::path> config_path();      // config.json in it
std::optional<std::filesystem::path> extra_roots_dir();  // trusted-roots in it

// The data directory's permissions: whoever creates it first makes it private.
inline constexpr unsigned kDataDirMode = 0700;

}  // namespace kalvex::app_dirs
