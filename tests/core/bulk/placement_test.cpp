/*
 * Checks how a requested placement becomes a concrete one before a batch starts.
 * resolve_output_placement takes the kind, the typed folder name, the source files and a time, and
 * yields one of three variants; a mirror needs a common folder of all files and otherwise turns
 * into a nested folder. The typed name passes through cleaning, and a time-stamped name steps in
 * when nothing is left of it. Two further checks cover a mirror that would overlap its own
 * sources, which needs real folders and links on disk, and the form a source path must have.
 */
#include "core/bulk/placement.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/temp_dir.hpp"

namespace kalvex::bulk::pipeline {
namespace {

namespace fs = std::filesystem;
using Kind = OutputPlacementArg::Kind;

// 2025-03-14 09:30:05 at +03:00.
templates::TrDateTime march_14() {
  using namespace std::chrono;
  // The value is held in UTC: 06:30:05 here appears as 093005 in the folder names expected below.
  return {sys_days{2025y / March / 14} + 6h + 30min + 5s};
}

// The mirror's root is the deepest folder shared by all files, and the output root is its sibling:
// /a/b/c/x.pdf and /a/b/d/y.pdf share /a/b, which gives /a/out. The doubled slash in /a//b does
// not break the match. With no files, or with only "/" in common, the result is a nested folder.
TEST(OutputPlacementResolution, MirrorsBelowTheFilesCommonNamedFolderOrNests) {
  const struct {
    Kind kind;
    std::vector<fs::path> files;
    std::string folder_name;
    std::optional<MirroredRoot> mirror;  // none: another variant, named below
    int variant;
  } cases[] = {
      {Kind::SameFolder, {"/a/x.pdf"}, "", std::nullopt, 2},
      {Kind::NestedFolder, {"/a/x.pdf"}, "", std::nullopt, 0},
      {Kind::MirroredRoot, {}, "out", std::nullopt, 0},
      {Kind::MirroredRoot,
       {"/a/b/x.pdf", "/a/b/c/y.pdf"},
       "out",
       MirroredRoot{"/a/b", "/a/out"},
       1},
      {Kind::MirroredRoot, {"/a/b/x.pdf"}, "out", MirroredRoot{"/a/b", "/a/out"}, 1},
      {Kind::MirroredRoot,
       {"/a//b/c/x.pdf", "/a/b/d/y.pdf"},
       "out",
       MirroredRoot{"/a/b", "/a/out"},
       1},
      {Kind::MirroredRoot, {"/Users/u/x.pdf", "/Volumes/v/y.pdf"}, "out", std::nullopt, 0},
      {Kind::MirroredRoot, {"/x.pdf"}, "out", std::nullopt, 0},
      {Kind::MirroredRoot, {"/a/x.pdf"}, "...", MirroredRoot{"/a", "/imzali_20250314_093005"}, 1},
      {Kind::MirroredRoot,
       {"/a/b/x.pdf"},
       "/",
       MirroredRoot{"/a/b", "/a/imzali_20250314_093005"},
       1},
  };
  for (const auto& c : cases) {
    const OutputPlacement placement =
        resolve_output_placement({c.kind, c.folder_name}, c.files, march_14());
    // The index follows the order of the variant's alternatives: 0 nested, 1 mirrored, 2 same
    // folder. Reordering them changes these numbers. The check must stop the test, since std::get
    // below throws on another alternative.
    ASSERT_EQ(placement.index(), static_cast<std::size_t>(c.variant)) << c.folder_name;
    if (c.mirror) {
      const auto& mirror = std::get<MirroredRoot>(placement);
      EXPECT_EQ(mirror.root, c.mirror->root);
      EXPECT_EQ(mirror.out_root, c.mirror->out_root);
    }
  }
}

// Slashes, backslashes, colons and control characters are dropped, including U+0085 and DEL, and
// dots and blanks are trimmed from both ends, even wide or no-break ones. Inner blanks stay. An
// empty result is allowed here; the resolver replaces it.
TEST(OutputPlacementResolution, CleansTheFolderNameIntoOneSafeName) {
  const struct {
    std::string_view requested;
    std::string_view cleaned;
  } cases[] = {
      {"  ../İmzalı: Ekim/  ", "İmzalı Ekim"},
      {"...", ""},
      {"/", ""},
      {".gizli", "gizli"},
      {"a\\b\x01\u0085c\x7f", "abc"},
      {"....x....", "x"},
      {"\u3000 . İmza .\u00a0", "İmza"},
      {"Ar şiv", "Ar şiv"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_folder_name(c.requested), c.cleaned) << c.requested;
}

using MirrorOverlap = testing::TempDirTest;

// Overlap counts in both directions and after links are resolved, so link/out lies inside src. The
// output folder need not exist yet, as src/sub/new shows. Whole path parts are compared: srcx
// shares a text prefix with src but is no child of it.
TEST_F(MirrorOverlap, AMirrorOntoOrAroundItsSourcesIsTold) {
  fs::create_directories(dir_ / "src/sub");
  fs::create_symlink(dir_ / "src", dir_ / "link");
  const struct {
    fs::path root, out_root;
    bool overlaps;
  } cases[] = {
      {dir_ / "src", dir_ / "src", true},     {dir_ / "src", dir_ / "src/sub/new", true},
      {dir_ / "src/sub", dir_ / "src", true}, {dir_ / "src", dir_ / "link/out", true},
      {dir_ / "src", dir_ / "srcx", false},   {dir_ / "src", dir_ / "imzali_x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(out_root_overlaps_root({c.root, c.out_root}), c.overlaps) << c.out_root;
  }
}

TEST(SourcePaths, OnlyPlainAbsolutePathsAreTaken) {
  EXPECT_TRUE(is_plain_absolute("/a/b/x.pdf"));
  EXPECT_FALSE(is_plain_absolute("a/x.pdf"));
  EXPECT_FALSE(is_plain_absolute("/a/./x.pdf"));
  EXPECT_FALSE(is_plain_absolute("/a/b/../../c/y.pdf"));
}

}  // namespace
}  // namespace kalvex::bulk::pipeline
