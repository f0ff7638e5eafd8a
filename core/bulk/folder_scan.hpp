#pragma once

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// Which PDF files a list of picked files and folders stands for.
namespace kalvex::bulk::scan {

// The largest file a scan probes and a run prepares; a larger one counts as
// unreadable rather than filling memory.
inline constexpr std::size_t kMaxSourceBytes = 256u * 1024 * 1024;

// Folders below this depth under a picked folder are not read.
inline constexpr int kMaxDepth = 32;

// The failure folders of earlier runs, skipped while descending.
inline constexpr std::string_view kFailureFolderName = "hatali";

// The extension after the last "." of the file name is "pdf" in any ASCII
// letter case; a name that only starts with a dot has none.
bool is_pdf(const std::filesystem::path& path);

// The folders one walk has entered, by device and inode: a link back to an
// ancestor (or two links to one folder) would otherwise repeat its files.
using EnteredFolders = std::set<std::pair<dev_t, ino_t>>;

// Appends every PDF below `folder` (links followed), entries in the order the
// system lists them; skips folders named "hatali", folders deeper than
// kMaxDepth and folders already entered. Unreadable folders and entries are
// passed over silently.
void collect_pdfs_recursive(const std::filesystem::path& folder, int depth,
                            std::vector<std::filesystem::path>& list, EnteredFolders& entered);

// Each picked folder's PDFs and each picked PDF file, sorted component by
// component without duplicates; anything else, missing paths included, is
// ignored.
std::vector<std::filesystem::path> collect_pdf_paths(std::span<const std::filesystem::path> picked);

}  // namespace kalvex::bulk::scan
