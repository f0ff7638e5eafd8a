/*
 * Decides where a signed file goes and under which name. choose_output_path works out and creates
 * the folder, builds the name, and then tests it against the protected files and the overwrite
 * policy before it falls back to numbered names. It returns a path without creating the file, so
 * nothing reserves the name: an output has to be written and added to ProtectedFiles before the
 * next path is chosen.
 */
#include "core/bulk/naming.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "base/utf8.hpp"
#include "core/appearance/unicode.hpp"

namespace kalvex::bulk {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kLastNumber = 9999;

// Whether the file system reports metadata for the path, links followed.
bool has_metadata(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<std::pair<dev_t, ino_t>> identity(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return std::pair{info.st_dev, info.st_ino};
}

// A bare file name has an empty parent and lies in the current folder, written as ".".
fs::path source_folder(const fs::path& source) {
  const fs::path parent = source.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// A mirrored file keeps its source's name, since it goes to another folder tree. In the other
// placements rapor.pdf with stamp S becomes rapor_imzali_S.pdf.
std::string output_file_name(const fs::path& source, const pipeline::OutputPlacement& placement,
                             std::string_view stamp) {
  if (std::holds_alternative<pipeline::MirroredRoot>(placement)) {
    return orchestrator::file_name(source);
  }
  std::string name = pipeline::output_stem(source);
  name += "_imzali_";
  name += stamp;
  name += ".pdf";
  return name;
}

// A link where the output folder is made would send the signed files to
// wherever it points; anyone who may write to a shared source folder can
// plant one. The source's own folder is the user's choice, link or not.
bool is_planted_link(const fs::path& folder, const pipeline::OutputPlacement& placement) {
  if (std::holds_alternative<pipeline::SameFolder>(placement)) return false;
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(folder, error));
}

}  // namespace

std::string orchestrator::file_name(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || !utf8::is_valid(name)) return "belge.pdf";
  return name;
}

namespace pipeline {

// Whole components are compared, so /input is not below /in, while /in/a/b gives a/b. Empty
// components, which a trailing slash produces, are skipped on both sides, so /in/ and /in match.
std::optional<fs::path> folder_below(const fs::path& folder, const fs::path& root) {
  auto part = folder.begin();
  for (const fs::path& prefix : root) {
    if (prefix.empty()) continue;
    while (part != folder.end() && part->empty()) ++part;
    if (part == folder.end() || *part != prefix) return std::nullopt;
    ++part;
  }
  fs::path rest;
  for (; part != folder.end(); ++part) {
    if (!part->empty()) rest /= *part;
  }
  return rest;
}

std::string numbered(std::string_view name, std::uint32_t n) {
  const auto dot = name.rfind('.');
  std::string out(name.substr(0, dot));
  out += '_';
  out += std::to_string(n);
  if (dot != std::string_view::npos) out += name.substr(dot);
  return out;
}

// For ".pdf" the dot at position 0 leaves the whole name as the stem.
std::string output_stem(const fs::path& source) {
  const std::string name = orchestrator::file_name(source);
  const auto dot = name.rfind('.');
  const std::string stem = dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
  return appearance::is_blank(stem) ? "belge" : stem;
}

// With root /in and output root /out, /in/a/x.pdf goes to /out/a. A source outside the root, such
// as /other/x.pdf, goes to /other/out: a folder beside it, named like the output root.
fs::path output_folder(const fs::path& source, const OutputPlacement& placement) {
  const fs::path folder = source_folder(source);
  if (std::holds_alternative<NestedFolder>(placement)) return folder / "imzali";
  if (std::holds_alternative<SameFolder>(placement)) return folder;
  const auto& mirror = std::get<MirroredRoot>(placement);
  if (auto rest = folder_below(folder, mirror.root))
    return rest->empty() ? mirror.out_root : mirror.out_root / *rest;
  const fs::path last = mirror.out_root.filename();
  return folder / (last.empty() ? fs::path("imzali") : last);
}

void ProtectedFiles::add(const fs::path& path) {
  paths_.push_back(path.lexically_normal());
  // Device and inode exist only once the file does, so an output added before it is written is
  // known by its path alone.
  if (auto id = identity(path)) identities_.push_back(*id);
}

// The path comparison also catches files that do not exist yet, with a/../b.pdf equal to b.pdf.
// The device and inode catch another path to the same file, such as a hard link.
bool ProtectedFiles::contains(const fs::path& candidate) const {
  if (std::find(paths_.begin(), paths_.end(), candidate.lexically_normal()) != paths_.end()) {
    return true;
  }
  const auto id = identity(candidate);
  return id && std::find(identities_.begin(), identities_.end(), *id) != identities_.end();
}

std::expected<std::optional<fs::path>, BatchError> choose_output_path(
    const fs::path& source, const OutputPlacement& placement, OverwritePolicy policy,
    std::string_view stamp, const ProtectedFiles& protected_files) {
  const fs::path folder = output_folder(source, placement);
  std::error_code error;
  fs::create_directories(folder, error);
  // Tested after creation, because create_directories reports no error for an existing link to a
  // folder.
  if (error || is_planted_link(folder, placement)) return std::unexpected(BatchError::YazmaHatasi);
  const std::string name = output_file_name(source, placement, stamp);
  const fs::path candidate = folder / name;
  // A protected candidate passes over both policy lines: Overwrite does not replace it and Skip
  // does not skip the source; both go on to a numbered name.
  if (!protected_files.contains(candidate)) {
    if (policy == OverwritePolicy::Overwrite || !has_metadata(candidate)) return candidate;
    if (policy == OverwritePolicy::Skip) return std::nullopt;
  }
  // The plain name counts as the first, so numbering starts at _2. A number is used only if
  // nothing is found there and it is not protected, whatever the policy.
  for (std::uint32_t n = 2; n <= kLastNumber; ++n) {
    const fs::path next = folder / numbered(name, n);
    if (!has_metadata(next) && !protected_files.contains(next)) return next;
  }
  return std::unexpected(BatchError::YazmaHatasi);
}

}  // namespace pipeline
}  // namespace kalvex::bulk
