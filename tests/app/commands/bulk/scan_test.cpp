/*
 * Checks the bulk scan of folders for PDFs and the probe of a single document. Two tests lay out
 * files under the fixture's temporary directory, scan picked folders and compare the results in
 * order. The third alters one PDF in memory and hands it straight to the probe, without a scan.
 */
#include "app/commands/bulk/scan.hpp"

#include <gtest/gtest.h>

#include "base/file.hpp"
#include "tests/support/pdf_tree.hpp"
#include "tests/support/temp_dir.hpp"

namespace kalvex::commands::bulk {
namespace {

namespace fs = std::filesystem;
using testing::TempDirTest;

Json doc(const fs::path& path, std::string name, Json size, Json pages, bool readable,
         bool encrypted, Json title) {
  return {{"path", path.string()},         {"name", std::move(name)},
          {"size_bytes", std::move(size)}, {"page_count", std::move(pages)},
          {"readable", readable},          {"encrypted", encrypted},
          {"title", std::move(title)}};
}

std::uintmax_t size_of(const fs::path& path) { return fs::file_size(path); }

// The tree's top folder is reached a second time through alt/yukari.
TEST_F(TempDirTest, ListsTheTreesPdfsByNameWithWhatTheirBytesTell) {
  const auto tree = testing::make_pdf_tree(dir_ / "belgeler");
  const fs::path r = tree.root;
  // The root alone is picked, so the entries from alt can be found only by descending into it.
  const std::vector<fs::path> picked = {r};
  // Names sort by byte value: "Zeta.pdf" comes before "a.PDF" because 'Z' is 0x5A and 'a' is 0x61.
  // The file whose name is not UTF-8 is listed as belge.pdf and stands where that name sorts,
  // while its path shows U+FFFD for the bad bytes.
  const Json expected = {
      doc(r / "Zeta.pdf", "Zeta.pdf", size_of(r / "Zeta.pdf"), 1, true, false, "\xC3\xA9"),
      doc(r / "a.PDF", "a.PDF", size_of(r / "a.PDF"), 1, true, false, "Alfa"),
      doc(r / "b.pdf", "b.pdf", size_of(r / "b.pdf"), 2, true, false, nullptr),
      doc(r / "alt" / "\xEF\xBF\xBD\xEF\xBF\xBD.pdf", "belge.pdf", size_of(tree.non_utf8), 1, true,
          false, nullptr),
      doc(r / "bozuk.pdf", "bozuk.pdf", size_of(r / "bozuk.pdf"), nullptr, false, false, nullptr),
      doc(r / "alt" / "e.pdf", "e.pdf", size_of(r / "alt" / "e.pdf"), 1, true, false, nullptr),
      doc(r / "parolali.pdf", "parolali.pdf", size_of(r / "parolali.pdf"), 1, false, true, nullptr),
  };
  EXPECT_EQ(to_json(scan_paths(picked)), expected);
}

// The sniff decides `encrypted` and hides the title even when the page tree
// and the /Info dictionary read fine.
TEST_F(TempDirTest, AnEncryptReferenceHidesTheTitleButKeepsThePageCount) {
  const auto path = dir_ / "x.pdf";
  std::string pdf = testing::one_page_pdf("(Gizli)");
  // rfind picks the last dictionary end before startxref, so the entry lands in the trailer.
  // Nothing in the file is really encrypted; the reference alone must set the flag.
  pdf.insert(pdf.rfind(">>\nstartxref"), "/Encrypt 9 0 R");
  ASSERT_TRUE(file::write_all(path, as_bytes(pdf)));
  const ScannedDoc scanned = probe_document(path);
  EXPECT_TRUE(scanned.encrypted);
  EXPECT_FALSE(scanned.readable);
  EXPECT_EQ(scanned.page_count, 1u);
  EXPECT_EQ(scanned.title, std::nullopt);
}

TEST_F(TempDirTest, EqualNamesKeepTheirPathOrder) {
  for (const char* folder : {"y", "x"}) {
    fs::create_directories(dir_ / folder);
    ASSERT_TRUE(file::write_all(dir_ / folder / "rapor.pdf", as_bytes(testing::one_page_pdf())));
  }
  // The folders are picked as y, x but expected back as x, y, so the result cannot simply follow
  // the order of picking.
  const std::vector<fs::path> picked = {dir_ / "y", dir_ / "x"};
  const auto scanned = scan_paths(picked);
  ASSERT_EQ(scanned.size(), 2u);
  EXPECT_EQ(scanned[0].path, (dir_ / "x" / "rapor.pdf").string());
  EXPECT_EQ(scanned[1].path, (dir_ / "y" / "rapor.pdf").string());
}

}  // namespace
}  // namespace kalvex::commands::bulk
