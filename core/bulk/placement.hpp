#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

#include "core/appearance/policy.hpp"
#include "core/coords/geometry.hpp"
#include "core/templates/clock.hpp"
#include "core/templates/placement.hpp"

// The run-wide placement of a bulk run: where the signature goes on each
// file, and where the signed files go.
namespace kalvex::bulk::pipeline {

// What happens when an output name is already taken.
enum class OverwritePolicy : std::uint8_t { Suffix, Overwrite, Skip };

// The page's request of where the signed files go.
struct OutputPlacementArg {
  enum class Kind : std::uint8_t { NestedFolder, MirroredRoot, SameFolder };
  Kind kind = Kind::NestedFolder;
  std::string folder_name;  // MirroredRoot only; cleaned on resolution
};

// Each signed file in the folder "imzali" inside its source's folder.
struct NestedFolder {};
// The sources' tree below `root` rebuilt below `out_root`.
struct MirroredRoot {
  std::filesystem::path root;
  std::filesystem::path out_root;
};
// Each signed file beside its source.
struct SameFolder {};
using OutputPlacement = std::variant<NestedFolder, MirroredRoot, SameFolder>;

// What every file of a run takes from the signer's template slot; each
// file's page geometry is its own, and the appearance is resolved per file.
struct BasePlacement {
  std::string role_name;
  appearance::AppearancePolicy appearance;
  std::uint32_t page = 0;
  coords::FractionRect rect;

  static BasePlacement from_slot_placement(const templates::placement::SlotPlacement& slot);
};

// The request made concrete for these files. A mirror without a common
// folder that has a name (no files, or only "/" shared) nests instead.
OutputPlacement resolve_output_placement(const OutputPlacementArg& arg,
                                         std::span<const std::filesystem::path> files,
                                         templates::TrDateTime now);

// A requested mirror folder name as one safe folder name: no separators,
// colons or control characters, no "..", no leading or trailing dots or
// white space. May come out empty.
std::string clean_folder_name(std::string_view requested);

// "20250314_093005" for that time at +03:00: the form times take in file
// and folder names.
std::string time_stamp(templates::TrDateTime now);

// "imzali_20250314_093005" for that time at +03:00.
std::string default_folder_name(templates::TrDateTime now);

// Whether a mirror's output folder is its source folder, lies inside it or
// holds it, compared as real paths (links resolved as far as folders exist):
// outputs would then land on or among their sources.
bool out_root_overlaps_root(const MirroredRoot& mirror);

// An absolute path without "." or ".." components: the only form a bulk
// run takes its sources in.
bool is_plain_absolute(const std::filesystem::path& path);

}  // namespace kalvex::bulk::pipeline
