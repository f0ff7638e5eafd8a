#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace kalvex::commands::verify {

// The largest file the verify commands read.
inline constexpr std::size_t kMaxVerifiedFileSize = std::size_t{256} << 20;

// Reads a file the user named: a regular file of at most
// kMaxVerifiedFileSize bytes, opened without blocking so that a FIFO or a
// device never hangs the command. Errors are the user's texts (not found, no
// permission, too large, anything else).
std::expected<Bytes, std::string> read_calm(const std::filesystem::path& path);

// The same reading for a file of a folder run: none on any failure.
std::optional<Bytes> read_folder_file(const std::filesystem::path& path);

// The path's last component as UTF-8 (invalid sequences replaced); the whole
// path when it has none (a root, a path ending in "..").
std::string display_name(const std::filesystem::path& path);

}  // namespace kalvex::commands::verify
