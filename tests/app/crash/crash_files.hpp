#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.hpp"

namespace kalvex::crash {

// The names of the crash reports in a log directory, sorted.
inline std::vector<std::string> crash_files(const std::filesystem::path& logs) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(logs)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("crash-")) names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

// A file's text, or "<missing>".
inline std::string text_of(const std::filesystem::path& path) {
  auto bytes = file::read_all(path);
  return bytes ? std::string(as_text(*bytes)) : "<missing>";
}

}  // namespace kalvex::crash
