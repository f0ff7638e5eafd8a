/*
 * Checks how a signed PDF gets its output path, first through the plain name helpers and then
 * through choose_output_path on a real temporary folder. The fixture's choose supplies a fixed
 * time stamp and one ProtectedFiles set, so a test varies the source, the placement and the
 * policy, and protects a file by adding it to that set beforehand. A call ends in a path, in an
 * empty optional when the policy skips the file, or in a BatchError. Names count as taken by what
 * is on disk, so the files are created before the call.
 */
#include "core/bulk/naming.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.hpp"

namespace kalvex::bulk::pipeline {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStamp = "20250314_093005";

// Makes the parent folders first, because an ofstream does not create them and would fail without
// a word.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

TEST(OutputNames, NumberBeforeTheLastDotAndFallBackForUnreadableNames) {
  EXPECT_EQ(numbered("rapor.pdf", 2), "rapor_2.pdf");
  EXPECT_EQ(numbered("a.b.pdf", 3), "a.b_3.pdf");
  EXPECT_EQ(numbered("README", 2), "README_2");
  EXPECT_EQ(numbered(".pdf", 2), "_2.pdf");

  // A name that is not valid UTF-8, or a path with no file name such as "/", falls back to belge
  // for both name and stem. A blank stem is replaced in output_stem while file_name keeps the
  // blanks, and " x " is not trimmed. ".pdf" counts as a stem with no extension.
  const struct {
    fs::path source;
    std::string_view name, stem;
  } cases[] = {
      {"/b/rapor.pdf", "rapor.pdf", "rapor"},
      {"/b/a.b.PDF", "a.b.PDF", "a.b"},
      {"/b/\xff\xfe.pdf", "belge.pdf", "belge"},
      {"/b/   .pdf", "   .pdf", "belge"},
      {"/b/ x .pdf", " x .pdf", " x "},
      {"/b/.pdf", ".pdf", ".pdf"},
      {"/", "belge.pdf", "belge"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orchestrator::file_name(c.source), c.name) << c.source;
    EXPECT_EQ(output_stem(c.source), c.stem) << c.source;
  }
}

class OutputPath : public testing::TempDirTest {
 protected:
  std::expected<std::optional<fs::path>, BatchError> choose(const fs::path& source,
                                                            const OutputPlacement& placement,
                                                            OverwritePolicy policy) {
    return choose_output_path(source, placement, policy, kStamp, protected_);
  }
  ProtectedFiles protected_;
};

TEST_F(OutputPath, FollowsThePlacementAndCreatesTheFolder) {
  // Below the mirror's root the relative path and the file name are kept. A source outside it,
  // such as diger/a.pdf, gets a folder beside itself named after the last part of the output root,
  // here diger/imzali_x.
  const MirroredRoot mirror{dir_ / "arsiv", dir_ / "imzali_x"};
  const struct {
    fs::path source;
    OutputPlacement placement;
    fs::path expected;
  } cases[] = {
      {dir_ / "belgeler/rapor.pdf", NestedFolder{},
       dir_ / "belgeler/imzali/rapor_imzali_20250314_093005.pdf"},
      {dir_ / "belgeler/rapor.pdf", SameFolder{},
       dir_ / "belgeler/rapor_imzali_20250314_093005.pdf"},
      {dir_ / "arsiv/2024/mart/fatura.pdf", mirror, dir_ / "imzali_x/2024/mart/fatura.pdf"},
      {dir_ / "arsiv/fatura.pdf", mirror, dir_ / "imzali_x/fatura.pdf"},
      {dir_ / "diger/a.pdf", mirror, dir_ / "diger/imzali_x/a.pdf"},
  };
  for (const auto& c : cases) {
    const auto chosen = choose(c.source, c.placement, OverwritePolicy::Suffix);
    // The first test rules out an error and the second a skipped file; only then may the path be
    // reached with two dereferences.
    ASSERT_TRUE(chosen && *chosen) << c.source;
    EXPECT_EQ(**chosen, c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected.parent_path()));
  }
}

TEST_F(OutputPath, AppliesThePolicyToANameTakenBeforeTheRun) {
  const fs::path source = dir_ / "x.pdf";
  const fs::path taken = dir_ / "x_imzali_20250314_093005.pdf";
  touch(taken);
  // With the plain name and _2 both taken, Suffix has to go on to _3.
  touch(dir_ / "x_imzali_20250314_093005_2.pdf");
  EXPECT_EQ(choose(source, SameFolder{}, OverwritePolicy::Suffix).value(),
            dir_ / "x_imzali_20250314_093005_3.pdf");
  EXPECT_EQ(choose(source, SameFolder{}, OverwritePolicy::Skip).value(), std::nullopt);
  EXPECT_EQ(choose(source, SameFolder{}, OverwritePolicy::Overwrite).value(), taken);
}

TEST_F(OutputPath, NeverChoosesASourceOrAnOutputOfTheRun) {
  const MirroredRoot mirror{dir_ / "a", dir_ / "out"};
  const fs::path written = dir_ / "out/x.pdf";
  touch(written);
  // Protection outranks the policy: even Overwrite and Skip must move on to x_2.pdf, although
  // x.pdf exists and they would otherwise reuse or skip it.
  protected_.add(written);
  // A second link to the written output is the same file under another name.
  fs::create_directories(dir_ / "b/imzali");
  fs::create_hard_link(written, dir_ / "b/imzali/y_imzali_20250314_093005.pdf");
  // Choosing a path creates no file, so each policy meets the same disk state and gives the same
  // _2 names.
  for (const auto policy :
       {OverwritePolicy::Overwrite, OverwritePolicy::Skip, OverwritePolicy::Suffix}) {
    EXPECT_EQ(choose(dir_ / "a/x.pdf", mirror, policy).value(), dir_ / "out/x_2.pdf");
    EXPECT_EQ(choose(dir_ / "b/y.pdf", NestedFolder{}, policy).value(),
              dir_ / "b/imzali/y_imzali_20250314_093005_2.pdf");
  }
}

TEST_F(OutputPath, FailsWhenNoNameIsFreeOrTheFolderCannotBeMade) {
  const fs::path source = dir_ / "n.pdf";
  touch(dir_ / "n_imzali_20250314_093005.pdf");
  // Fills the whole range of suffixes, 2 to 9999. The search is bounded, so it ends in a write
  // error instead of running on.
  for (int n = 2; n <= 9999; ++n) touch(dir_ / numbered("n_imzali_20250314_093005.pdf", n));
  EXPECT_EQ(choose(source, SameFolder{}, OverwritePolicy::Suffix).error(), BatchError::YazmaHatasi);

  // A regular file stands where a parent folder is needed, so plain/imzali cannot be created.
  touch(dir_ / "plain");
  EXPECT_EQ(choose(dir_ / "plain/z.pdf", NestedFolder{}, OverwritePolicy::Suffix).error(),
            BatchError::YazmaHatasi);
}

// Anyone who may write to a shared source folder can plant a link where the
// output folder is made; the run refuses it as a folder it cannot make.
TEST_F(OutputPath, RefusesAnOutputFolderThatIsALink) {
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(dir_ / "shared");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "shared" / "imzali");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "shared" / "out");
  // The second case lies outside the mirror's root, so its folder becomes shared/out, which is the
  // other link.
  const struct {
    std::string name;
    OutputPlacement placement;
  } cases[] = {
      {"nested", NestedFolder{}},
      {"mirrored, outside the root", MirroredRoot{dir_ / "arsiv", dir_ / "x" / "out"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose(dir_ / "shared/a.pdf", c.placement, OverwritePolicy::Suffix).error(),
              BatchError::YazmaHatasi)
        << c.name;
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
  // The source's own folder is the user's, link or not.
  EXPECT_EQ(choose(dir_ / "shared/imzali/b.pdf", SameFolder{}, OverwritePolicy::Suffix).value(),
            dir_ / "shared/imzali/b_imzali_20250314_093005.pdf");
}

}  // namespace
}  // namespace kalvex::bulk::pipeline
