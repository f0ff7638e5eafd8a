#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace kalvex::commands::trust {

// The most a root-certificate download may be.
inline constexpr std::size_t kMaxRootDownload = 262'144;

// GET of an https address, 20 seconds in all, at most 5 redirects and each to
// an https address, the body never held past kMaxRootDownload bytes. Blocks.
// `ca_file`: a PEM bundle trusted instead of the system's CAs (tests only).
// The error is the Turkish text for the page.
std::expected<Bytes, std::string> download_root(
    const std::string& url, const std::optional<std::filesystem::path>& ca_file);

}  // namespace kalvex::commands::trust
