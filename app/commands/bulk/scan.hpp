#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What bulk_scan lists: the PDFs a set of picked files and folders holds,
// each with what a quick look at its bytes tells.
namespace kalvex::commands::bulk {

using Json = nlohmann::ordered_json;

struct ScannedDoc {
  std::string path;  // display text: ill-formed UTF-8 replaced
  std::string name;  // the file name, "belge.pdf" when it is not UTF-8
  std::uint64_t size_bytes = 0;
  std::optional<std::uint64_t> page_count;  // none when the page tree cannot be read
  bool readable = false;                    // pages found and no encryption
  bool encrypted = false;
  std::optional<std::string> title;  // the trimmed /Info /Title, none when empty
};

// Reads the file once and keeps nothing of its bytes.
ScannedDoc probe_document(const std::filesystem::path& path);

// The picked paths' PDFs, probed in parallel on the blocking pool, sorted by
// name (UTF-8 bytes; equal names in path order).
std::vector<ScannedDoc> scan_paths(std::span<const std::filesystem::path> picked);

// The list as the page receives it, keys in the record's order.
Json to_json(const std::vector<ScannedDoc>& documents);

}  // namespace kalvex::commands::bulk
