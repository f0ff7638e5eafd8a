#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bulk/error.hpp"
#include "core/bulk/placement.hpp"

// Where a signed file of a bulk run goes and what it is called.
namespace kalvex::bulk {

namespace orchestrator {

// The path's final component when it is valid UTF-8, else "belge.pdf": the
// name of a file in events, the report and the error list.
std::string file_name(const std::filesystem::path& path);

}  // namespace orchestrator

namespace pipeline {

// The part of `folder` below `root`, compared component by component (empty
// when they are the same folder), or none when `folder` is not below it.
std::optional<std::filesystem::path> folder_below(const std::filesystem::path& folder,
                                                  const std::filesystem::path& root);

// rapor.pdf, 2 → rapor_2.pdf; a.b.pdf, 3 → a.b_3.pdf; README, 2 → README_2.
std::string numbered(std::string_view name, std::uint32_t n);

// The display name up to its last "." (a leading dot starts no extension),
// or "belge" when that is empty or only white space.
std::string output_stem(const std::filesystem::path& source);

// The folder a source's signed file goes to.
std::filesystem::path output_folder(const std::filesystem::path& source,
                                    const OutputPlacement& placement);

// The files a run must never write over: its sources and the outputs it has
// written, by path and by device and inode.
class ProtectedFiles {
 public:
  void add(const std::filesystem::path& path);
  bool contains(const std::filesystem::path& candidate) const;

 private:
  std::vector<std::filesystem::path> paths_;
  std::vector<std::pair<dev_t, ino_t>> identities_;
};

// The reason a file is skipped under `Skip` when its output name is taken.
inline constexpr std::string_view kOutputExistsReason = "Hedefte aynı adlı dosya var, atlandı";

// The output path of one source, or none when the policy skips it. Creates
// the output folder. A name held by a protected file is taken under every
// policy; numbering takes the first free name up to _9999, and with none
// free the file fails rather than replace anything.
std::expected<std::optional<std::filesystem::path>, BatchError> choose_output_path(
    const std::filesystem::path& source, const OutputPlacement& placement, OverwritePolicy policy,
    std::string_view stamp, const ProtectedFiles& protected_files);

}  // namespace pipeline
}  // namespace kalvex::bulk
