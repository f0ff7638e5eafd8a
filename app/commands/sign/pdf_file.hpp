#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "base/bytes.hpp"

namespace kalvex::commands::sign {

// The largest PDF the page may open or sign.
inline constexpr std::size_t kMaxPdfSize = std::size_t{256} << 20;

// Reads a PDF the page named: a regular file of at most kMaxPdfSize bytes,
// opened without blocking so that a FIFO or a device never hangs the command.
// Errors are the user's texts (not found, no permission, too large, anything
// else).
std::expected<Bytes, std::string> read_pdf_file(const std::filesystem::path& path);

// A path as the page shows it: its bytes as UTF-8, invalid sequences replaced.
std::string display_path(const std::filesystem::path& path);

}  // namespace kalvex::commands::sign
