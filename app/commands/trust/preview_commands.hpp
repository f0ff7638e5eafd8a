#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands/trust/root_dto.hpp"

namespace kalvex::commands::trust {

// The preview of a root file the user chose: read as the store reads its
// files (a regular file of at most 1 MiB, opened without blocking).
std::expected<Json, std::string> preview_root_file(const std::filesystem::path& path);

// The preview of a root downloaded from an https address (white space around
// it trimmed); the download runs on a blocking task. `ca_file` as for
// download_root.
std::expected<Json, std::string> trust_root_preview_url(
    std::string_view url, const std::optional<std::filesystem::path>& ca_file);

// The test hook KALVEX_ROOT_URL_CA_FILE, which exists only in builds with test
// hooks: a PEM file trusted instead of the system's CAs for root downloads.
std::optional<std::filesystem::path> root_url_ca_file();

}  // namespace kalvex::commands::trust
