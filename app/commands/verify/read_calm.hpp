#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/mapped_file.hpp"

namespace kalvex::commands::verify {

// The largest file the verify commands read.
inline constexpr std::size_t kMaxVerifiedFileSize = std::size_t{256} << 20;

// The answer for a file that cannot be read, or that changed while it was
// verified (ask the mapping's `intact` after verifying).
inline constexpr std::string_view kCannotRead = "Dosya okunamadı. Lütfen tekrar deneyin.";

// Reads (maps) a file the user named: a regular file of at most
// kMaxVerifiedFileSize bytes, opened without blocking so that a FIFO or a
// device never hangs the command. Errors are the user's texts (not found, no
// permission, too large, anything else).
std::expected<file::MappedFile, std::string> read_calm(const std::filesystem::path& path);

// The same reading for a file of a folder run: none on any failure.
std::optional<file::MappedFile> read_folder_file(const std::filesystem::path& path);

// The path's last component as UTF-8 (invalid sequences replaced); the whole
// path when it has none (a root, a path ending in "..").
std::string display_name(const std::filesystem::path& path);

}  // namespace kalvex::commands::verify
