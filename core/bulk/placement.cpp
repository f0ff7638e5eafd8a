/*
 * Settles where the signed files of a run go and builds the folder names this needs. For a mirror,
 * the folder shared by all sources becomes the root, the requested name is cleaned or replaced by
 * a time-stamped one, and the output root is put beside the source root. Folders are compared as
 * lists of components, not as text. resolve_output_placement takes the paths as given and does not
 * test for overlap; out_root_overlaps_root does that separately and consults the file system.
 */
#include "core/bulk/placement.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "core/appearance/unicode.hpp"

namespace kalvex::bulk::pipeline {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> components(const fs::path& folder) {
  std::vector<fs::path> parts;
  for (const fs::path& part : folder) {
    if (!part.empty()) parts.push_back(part);  // a trailing separator adds nothing
  }
  return parts;
}

// The leading components every file's folder shares.
std::vector<fs::path> common_folder(std::span<const fs::path> files) {
  // The list must not be empty; resolve_output_placement returns before this call when it is.
  std::vector<fs::path> common = components(files.front().parent_path());
  for (const fs::path& file : files.subspan(1)) {
    const std::vector<fs::path> parts = components(file.parent_path());
    const auto differs = std::mismatch(common.begin(), common.end(), parts.begin(), parts.end());
    // Keeps only the matching front: /a/b/c against /a/b/d leaves /a/b, so the list can shrink but
    // never grow.
    common.erase(differs.first, common.end());
    if (common.empty()) break;
  }
  return common;
}

bool is_named(const fs::path& part) {
  return part != part.root_name() && part != part.root_directory() && part != "." && part != "..";
}

bool is_dropped(char32_t c) {
  return c == U'/' || c == U':' || c == U'\\' || c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// A run of dots loses its pairs from the left, so "..." leaves one dot. That dot is followed by
// another character or the end, so no new pair forms in the result.
std::string without_dot_pairs(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "..") {
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string_view trim_dots(std::string_view text) {
  const auto first = text.find_first_not_of('.');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of('.') - first + 1);
}

// The path with its links resolved as far as its folders exist.
fs::path real_path(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  // On an error links stay unresolved and only the text of the path is normalised.
  return error ? path.lexically_normal() : real;
}

// Whether `inner` is `outer` or lies below it, component by component.
bool lies_within(const fs::path& inner, const fs::path& outer) {
  const std::vector<fs::path> in = components(inner);
  const std::vector<fs::path> out = components(outer);
  // By components /data/in2 does not lie within /data/in, though its text begins the same. The
  // size test comes first because std::equal reads as many elements of `in` as `out` has.
  return in.size() >= out.size() && std::equal(out.begin(), out.end(), in.begin());
}

}  // namespace

BasePlacement BasePlacement::from_slot_placement(const templates::placement::SlotPlacement& slot) {
  return {slot.role_name, slot.appearance, slot.page, slot.rect_fraction};
}

std::string clean_folder_name(std::string_view requested) {
  std::string kept;
  for (const char32_t c : appearance::decode_utf8(requested)) {
    if (!is_dropped(c)) appearance::append_utf8(kept, c);
  }
  // Pairs are removed after the character filter, since dropping the slash from "./." brings two
  // dots together.
  const std::string undotted = without_dot_pairs(kept);
  return std::string(
      appearance::trim_white_space(trim_dots(appearance::trim_white_space(undotted))));
}

std::string time_stamp(templates::TrDateTime now) {
  // floor drops the fraction of a second, so 09:30:05.9 is still stamped 093005.
  const auto local = std::chrono::floor<std::chrono::seconds>(now.instant + templates::kTrOffset);
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{local - day};
  return fmt::format("{:04}{:02}{:02}_{:02}{:02}{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::string default_folder_name(templates::TrDateTime now) {
  std::string name = "imzali_";
  name += time_stamp(now);
  return name;
}

OutputPlacement resolve_output_placement(const OutputPlacementArg& arg,
                                         std::span<const fs::path> files,
                                         templates::TrDateTime now) {
  switch (arg.kind) {
    case OutputPlacementArg::Kind::NestedFolder:
      return NestedFolder{};
    case OutputPlacementArg::Kind::SameFolder:
      return SameFolder{};
    case OutputPlacementArg::Kind::MirroredRoot:
      break;
  }
  if (files.empty()) return NestedFolder{};
  const std::vector<fs::path> common = common_folder(files);
  if (std::none_of(common.begin(), common.end(), is_named)) return NestedFolder{};
  fs::path root;
  for (const fs::path& part : common) root /= part;
  std::string name = clean_folder_name(arg.folder_name);
  if (name.empty()) name = default_folder_name(now);
  // Sources sharing /data/in with the name "out" give /data/out, a sibling of the root.
  const fs::path parent = root.has_relative_path() ? root.parent_path() : root;
  return MirroredRoot{root, parent / name};
}

bool out_root_overlaps_root(const MirroredRoot& mirror) {
  const fs::path root = real_path(mirror.root);
  const fs::path out_root = real_path(mirror.out_root);
  // The requested name can equal the root's own last component: /data/in with the name "in" gives
  // /data/in again.
  return lies_within(out_root, root) || lies_within(root, out_root);
}

bool is_plain_absolute(const fs::path& path) {
  if (!path.is_absolute()) return false;
  return std::none_of(path.begin(), path.end(),
                      [](const fs::path& part) { return part == "." || part == ".."; });
}

}  // namespace kalvex::bulk::pipeline
