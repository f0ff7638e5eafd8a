/*
 * Feeds small generated PDFs and fixture files to the page probe and checks the geometry it
 * reports. The generated ones vary a single page's MediaBox and Rotate, either on the page or on
 * the tree above it, so that inheritance, normalizing and fallback are seen apart. The last test
 * calls the parent lookup directly on a document whose parents form a loop.
 */
#include "app/commands/sign/probe_pdf_pages.hpp"

#include <gtest/gtest.h>

#include "tests/support/fixtures.hpp"
#include "tests/support/pdf_builder.hpp"

namespace kalvex::commands::sign {
namespace {

// One page under a page tree whose root holds `tree_extra`; the page holds `page_extra`.
std::string one_page(const std::string& page_extra, const std::string& tree_extra = "") {
  // Objects are numbered by their place in the list: catalog 1, tree 2, page 3. The bare array is
  // object 4, which the case with "/MediaBox 4 0 R" refers to.
  return testing::build_pdf({"<</Type/Catalog/Pages 2 0 R>>",
                             "<</Type/Pages/Kids[3 0 R]/Count 1" + tree_extra + ">>",
                             "<</Type/Page/Parent 2 0 R" + page_extra + ">>", "[0 0 300 400]"});
}

TEST(ProbePdfPages, MeasuresBoxesAndRotationsWithInheritance) {
  struct Case {
    std::string pdf;
    OpenPdfPage page;
  };
  // The expected values are width, height, rotation, lower left x and y, then the displayed width
  // and height. A missing or malformed box falls back to 612 by 792, and swapped corners are put
  // in order. Rotation is cut to a whole number and brought into 0 to 359: -90 gives 270, 450
  // gives 90, 90.7 gives 90. The displayed sides swap at 90 and 270; 45 is kept as it is and swaps
  // nothing.
  const Case cases[] = {
      {one_page(""), {612, 792, 0, 0, 0, 612, 792}},
      {one_page("", "/MediaBox[0 0 595 842]/Rotate 90"), {595, 842, 90, 0, 0, 842, 595}},
      {one_page("/MediaBox[0 792 612 0]"), {612, 792, 0, 0, 0, 612, 792}},
      {one_page("/MediaBox[10 20 622 812.5]"), {612, 792.5, 0, 10, 20, 612, 792.5}},
      {one_page("/MediaBox 4 0 R"), {300, 400, 0, 0, 0, 300, 400}},
      {one_page("/MediaBox[0 0 612]"), {612, 792, 0, 0, 0, 612, 792}},
      {one_page("/MediaBox[0 0 /A 792]"), {612, 792, 0, 0, 0, 612, 792}},
      {one_page("/Rotate -90"), {612, 792, 270, 0, 0, 792, 612}},
      {one_page("/Rotate 450"), {612, 792, 90, 0, 0, 792, 612}},
      {one_page("/Rotate 180"), {612, 792, 180, 0, 0, 612, 792}},
      {one_page("/Rotate 45"), {612, 792, 45, 0, 0, 612, 792}},
      {one_page("/Rotate 90.7"), {612, 792, 90, 0, 0, 792, 612}},
      {one_page("/Rotate /Ninety"), {612, 792, 0, 0, 0, 612, 792}},
  };
  for (const auto& c : cases) {
    auto pages = probe_pdf_pages(as_bytes(c.pdf));
    ASSERT_TRUE(pages) << c.pdf;
    // Checked with ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(pages->size(), 1u);
    const OpenPdfPage& p = pages->front();
    const OpenPdfPage& e = c.page;
    EXPECT_DOUBLE_EQ(p.wm, e.wm) << c.pdf;
    EXPECT_DOUBLE_EQ(p.hm, e.hm) << c.pdf;
    EXPECT_EQ(p.rotate, e.rotate) << c.pdf;
    EXPECT_DOUBLE_EQ(p.llx, e.llx) << c.pdf;
    EXPECT_DOUBLE_EQ(p.lly, e.lly) << c.pdf;
    EXPECT_DOUBLE_EQ(p.base_width, e.base_width) << c.pdf;
    EXPECT_DOUBLE_EQ(p.base_height, e.base_height) << c.pdf;
  }
}

TEST(ProbePdfPages, ReadsEveryPageOfTheFixturesInOrder) {
  const Bytes rotated = testing::read_file(testing::pdf_fixtures() / "xref-stream.pdf");
  auto pages = probe_pdf_pages(rotated);
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 4u);
  // The four pages are turned by 0, 90, 180 and 270 degrees, so a page out of order would show.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*pages)[i].rotate, 90 * i);
  const Bytes offset = testing::read_file(testing::pdf_fixtures() / "offset-box.pdf");
  EXPECT_DOUBLE_EQ(probe_pdf_pages(offset)->front().llx, 10);
}

TEST(ProbePdfPages, ReportsUnreadableAndEmptyDocumentsInTurkish) {
  EXPECT_EQ(probe_pdf_pages(as_bytes("not a pdf")).error(),
            "PDF açılamadı. Dosya bozuk veya PDF olmayabilir.");
  const std::string empty =
      testing::build_pdf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>"});
  EXPECT_EQ(probe_pdf_pages(as_bytes(empty)).error(), "PDF içinde sayfa bulunamadı.");
}

TEST(Inherited, GivesUpOnParentLoopsAfterThirtyTwoDictionaries) {
  // The page's parent is object 2, whose parent is 4, whose parent is 2 again, and none of the
  // three has a MediaBox.
  const std::string looped = testing::build_pdf(
      {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1/Parent 4 0 R>>",
       "<</Type/Page/Parent 2 0 R>>", "<</Type/Pages/Parent 2 0 R>>"});
  auto doc = pdf::Document::parse(as_bytes(looped));
  ASSERT_TRUE(doc);
  auto page = doc->object(pdf::Ref{3, 0});
  ASSERT_TRUE(page);
  // The lookup has to end without a value rather than circle; Type is found on the page itself,
  // before the loop matters.
  EXPECT_FALSE(inherited(*doc, *page, "MediaBox"));
  EXPECT_TRUE(inherited(*doc, *page, "Type"));
}

}  // namespace
}  // namespace kalvex::commands::sign
