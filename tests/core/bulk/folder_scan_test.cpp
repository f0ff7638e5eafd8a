/*
 * Tests how picked files and folders become one sorted list of PDF paths without duplicates. The
 * extension check is tested by itself, then the folder walk on real trees with links back to
 * parent folders, deep nesting and overlapping picks. Each tree is built in a temporary directory,
 * and the expected lists fix the sort order as well as the content.
 */
#include "core/bulk/folder_scan.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/support/pdf_tree.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::bulk::scan {
namespace {

namespace fs = std::filesystem;
using testing::TempDirTest;

void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(file::write_all(path, as_bytes("%PDF-1.7\n")));
}

std::vector<fs::path> collect(std::initializer_list<fs::path> picked) {
  const std::vector<fs::path> list(picked);
  return collect_pdf_paths(list);
}

TEST(IsPdf, TakesTheExtensionAfterTheLastDotInAnyAsciiCase) {
  // A name needs something before its last dot: "..pdf" counts because a dot precedes it, while
  // ".pdf" is a name without an extension. The rows with bytes outside ASCII must be turned down
  // without an error.
  const std::pair<const char*, bool> cases[] = {
      {"/d/a.pdf", true},           {"/d/a.PDF", true},
      {"/d/a.pDf", true},           {"/d/..pdf", true},
      {"/d/.pdf", false},           {"/d/a.pdff", false},
      {"/d/a.pd", false},           {"/d/a", false},
      {"/d/a.pdf.txt", false},      {"/d/a.p\xC3\xB6", false},
      {"/d/a.\xFF\x64\x66", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(is_pdf(path), expected) << path;
}

// The top folder is reached again through alt/yukari; its files appear once.
TEST_F(TempDirTest, ListsEveryPdfOnceSortedBySkippingFailureFoldersAndLinksBack) {
  const auto tree = testing::make_pdf_tree(dir_ / "belgeler");
  const fs::path r = tree.root;
  // Upper case sorts before lower case, so Zeta.pdf leads. Files in subfolders are placed by their
  // whole path, not after the files of the top folder.
  const std::vector<fs::path> expected = {
      r / "Zeta.pdf", r / "a.PDF",     r / "alt" / "e.pdf", tree.non_utf8,
      r / "b.pdf",    r / "bozuk.pdf", r / "parolali.pdf",
  };
  EXPECT_EQ(collect({r}), expected);
}

TEST_F(TempDirTest, TwoLinksToAnAncestorDoNotMultiplyTheWalk) {
  touch(dir_ / "top" / "x.pdf");
  fs::create_directories(dir_ / "top" / "sub");
  // Link targets are relative to the folder that holds them: up1 leads back to top and up2 to the
  // directory above it. Followed without a check, the two would multiply the paths at each level,
  // yet both files must appear once, under their direct path.
  fs::create_directory_symlink("..", dir_ / "top" / "sub" / "up1");
  fs::create_directory_symlink("../..", dir_ / "top" / "sub" / "up2");
  touch(dir_ / "top" / "sub" / "y.pdf");
  const std::vector<fs::path> expected = {dir_ / "top" / "sub" / "y.pdf", dir_ / "top" / "x.pdf"};
  EXPECT_EQ(collect({dir_ / "top"}), expected);
}

TEST_F(TempDirTest, ReadsFoldersDownToDepth32Only) {
  // Each folder holds one file named after its depth, f0 to f39. Depths 0 to 32 are read, which
  // makes 33 files, and the number in the name lets the loop below check the depth.
  fs::path folder = dir_ / "d0";
  for (int depth = 0; depth < 40; ++depth) {
    touch(folder / fmt::format("f{}.pdf", depth));
    folder /= fmt::format("d{}", depth + 1);
  }
  const auto found = collect({dir_ / "d0"});
  ASSERT_EQ(found.size(), 33u);
  for (const auto& path : found) {
    const int depth = std::stoi(path.stem().string().substr(1));
    EXPECT_LE(depth, kMaxDepth) << path;
  }
}

TEST_F(TempDirTest, PickedPathsMergeWithoutDuplicatesAndIgnoreWhatIsNoPdf) {
  touch(dir_ / "klasor" / "a.pdf");
  touch(dir_ / "hatali" / "h.pdf");
  touch(dir_ / "notlar.txt");
  const std::vector<fs::path> expected = {dir_ / "hatali" / "h.pdf", dir_ / "klasor" / "a.pdf"};
  // a.pdf is reached three times: directly, through its folder and with a doubled slash. The text
  // file and the path that does not exist are passed over without an error.
  EXPECT_EQ(collect({dir_ / "klasor" / "a.pdf", dir_ / "klasor", dir_ / "klasor//a.pdf",
                     dir_ / "hatali", dir_ / "notlar.txt", dir_ / "yok.pdf"}),
            expected);
}

}  // namespace
}  // namespace kalvex::bulk::scan
