/*
 * Expands picked files and folders into one sorted list of PDF paths. collect_pdf_paths takes
 * picked files directly and sends folders through the recursive walk, which appends to the same
 * list. Paths that cannot be read are left out without an error.
 */
#include "core/bulk/folder_scan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace kalvex::bulk::scan {
namespace {

namespace fs = std::filesystem;

// Follows links, so a linked PDF counts as a regular file, while a dangling link gives no result
// and is passed over.
std::optional<struct stat> stat_following_links(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

bool is_ascii_pdf(std::string_view ext) {
  constexpr std::string_view kPdf = "pdf";
  if (ext.size() != kPdf.size()) return false;
  return std::ranges::equal(ext, kPdf, [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool is_pdf(const fs::path& path) {
  const std::string name = path.filename().native();
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 makes ".pdf" a name without extension; "a.PDF" passes.
  if (dot == std::string::npos || dot == 0) return false;
  return is_ascii_pdf(std::string_view(name).substr(dot + 1));
}

void collect_pdfs_recursive(const fs::path& folder, int depth, std::vector<fs::path>& list,
                            EnteredFolders& entered) {
  if (depth > kMaxDepth) return;
  const auto self = stat_following_links(folder);
  // The folder is recorded before its entries are read, so a link below it that leads back here
  // ends at this line.
  if (!self || !entered.insert({self->st_dev, self->st_ino}).second) return;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const fs::path path = folder / name;
    const auto info = stat_following_links(path);
    if (!info) continue;
    if (S_ISDIR(info->st_mode)) {
      // Only subfolders are tested by name; a folder named "hatali" that the user picked is read.
      if (name != kFailureFolderName) collect_pdfs_recursive(path, depth + 1, list, entered);
    } else if (S_ISREG(info->st_mode) && is_pdf(path)) {
      list.push_back(path);
    }
  }
}

std::vector<fs::path> collect_pdf_paths(std::span<const fs::path> picked) {
  std::vector<fs::path> paths;
  for (const fs::path& path : picked) {
    const auto info = stat_following_links(path);
    if (!info) continue;
    if (S_ISDIR(info->st_mode)) {
      // A new set for each pick: overlapping picks are walked again, and their repeated paths are
      // removed below.
      EnteredFolders entered;
      collect_pdfs_recursive(path, 0, paths, entered);
    } else if (S_ISREG(info->st_mode) && is_pdf(path)) {
      paths.push_back(path);
    }
  }
  // unique drops only equal neighbours, so the list has to be sorted first.
  std::ranges::sort(paths);
  const auto [first, last] = std::ranges::unique(paths);
  paths.erase(first, last);
  return paths;
}

}  // namespace kalvex::bulk::scan
