#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/io_error.hpp"
#include "base/json.hpp"

namespace kalvex::app_dirs {

// The settings of config.json. Every field is optional; keys this program
// does not know are kept and written back.
struct Config {
  std::optional<std::string> pkcs11_module_path;
  std::optional<std::string> pkcs11_module_sha256;
  std::optional<bool> telemetry_consent;
  std::map<std::string, json::Value> other_keys;

  bool operator==(const Config&) const = default;
};

// Reads and parses the file; a JSON fault is an invalid-data error carrying
// the reader's message. A missing file is an error, not an empty Config.
IoResult<Config> read_config(const std::filesystem::path& path);

// The file's text: known keys first in a fixed order, then the others sorted,
// two-space indentation, no line break after the closing brace.
std::string config_text(const Config& config);

// Replaces the file with the atomic write. A file that cannot be read or
// parsed is first renamed aside to "config.json.corrupt-<UTC time>" so that
// a damaged file never silently loses its other keys. Missing directories are
// created, the data directory privately.
IoResult<void> write_config(const std::filesystem::path& path, const Config& config);

// SHA-256 of the file's bytes, 64 lower-case hex digits.
IoResult<std::string> sha256_file(const std::filesystem::path& path);

}  // namespace kalvex::app_dirs
