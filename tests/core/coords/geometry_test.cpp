/*
 * Checks the step from a placement given as fractions of the shown page, measured from its top
 * left corner, to a rectangle in PDF units, whose origin is at the bottom left of the unrotated
 * page. page_rect combines the fractions with the page's size, rotation and lower left corner,
 * while shown_size gives the size as the reader sees it. The JSON readers accept both inputs as an
 * object or as an array, and an error carries the key at fault.
 */
#include "core/coords/geometry.hpp"

#include <gtest/gtest.h>

#include "core/coords/json_form.hpp"

namespace kalvex::coords {
namespace {

TEST(PageRect, TurnsShownPlacementsIntoPageCoordinatesForEveryRotation) {
  const FractionRect f{0.1, 0.1, 0.3, 0.1};
  struct Case {
    std::uint32_t rotate;
    double llx, lly;
    PdfRect rect;
  };
  // Unrotated, y runs from 792 * (1 - 0.2) = 633.6 to 792 * 0.9 = 712.8. At 90 degrees the axes
  // swap, so x comes from the shown y: 612 * 0.1 = 61.2 to 612 * 0.2 = 122.4. 450 acts as 90, and
  // 45, no quarter turn, acts as 0. The page's own corner is added last.
  const Case cases[] = {
      {0, 0, 0, {61.2, 633.6, 244.8, 712.8}},   {90, 0, 0, {61.2, 79.2, 122.4, 316.8}},
      {180, 0, 0, {367.2, 79.2, 550.8, 158.4}}, {270, 0, 0, {489.6, 475.2, 550.8, 712.8}},
      {450, 0, 0, {61.2, 79.2, 122.4, 316.8}},  {45, 0, 0, {61.2, 633.6, 244.8, 712.8}},
      {0, 10, 20, {71.2, 653.6, 254.8, 732.8}},
  };
  for (const auto& c : cases) {
    const PdfRect r = page_rect(f, PageGeom{612, 792, c.rotate, c.llx, c.lly});
    EXPECT_NEAR(r.x1, c.rect.x1, 1e-9) << c.rotate;
    EXPECT_NEAR(r.y1, c.rect.y1, 1e-9) << c.rotate;
    EXPECT_NEAR(r.x2, c.rect.x2, 1e-9) << c.rotate;
    EXPECT_NEAR(r.y2, c.rect.y2, 1e-9) << c.rotate;
  }
  // At 90 degrees the shown width is taken from the page height: 0.3 * 792 = 237.6.
  const Size shown = shown_size(FractionRect{0, 0, 0.3, 0.1}, PageGeom{612, 792, 90, 0, 0});
  EXPECT_NEAR(shown.width, 237.6, 1e-9);
  EXPECT_NEAR(shown.height, 61.2, 1e-9);
}

TEST(PageRect, NegativeSizesAreOrderedAndNanGivesTheOtherCorner) {
  // The second corner lies at 0.5 - 0.25 = 0.25, left of the first, so the two are swapped to keep
  // x1 <= x2.
  const PdfRect r = page_rect(FractionRect{0.5, 0.5, -0.25, -0.25}, PageGeom{100, 100, 0, 0, 0});
  EXPECT_DOUBLE_EQ(r.x1, 25);
  EXPECT_DOUBLE_EQ(r.x2, 50);
  // A NaN never compares equal, so these checks also show that none reaches the result: both x
  // values fall back to the known corner, 10.
  const PdfRect n = page_rect(FractionRect{0.1, 0.1, NAN, 0.1}, PageGeom{100, 100, 0, 0, 0});
  EXPECT_DOUBLE_EQ(n.x1, 10);
  EXPECT_DOUBLE_EQ(n.x2, 10);
}

TEST(PlacementJson, ReadsObjectAndArrayFormsAndNamesWhatIsWrong) {
  const auto object =
      read_fraction_rect(json::Value::parse(R"({"x":0.1,"y":0.2,"w":0.3,"h":0.05,"extra":1})"));
  const auto array = read_fraction_rect(json::Value::parse("[0.1,0.2,0.3,0.05]"));
  ASSERT_TRUE(object && array);
  EXPECT_EQ(*object, *array);
  EXPECT_EQ(write_fraction_rect(*object), R"({"x":0.1,"y":0.2,"w":0.3,"h":0.05})");
  // A missing key and a value of the wrong type are both reported under that key. The unknown key
  // above was ignored.
  EXPECT_EQ(read_fraction_rect(json::Value::parse(R"({"x":1,"y":2,"w":3})")).error().key, "h");
  EXPECT_EQ(read_fraction_rect(json::Value::parse(R"({"x":"1","y":2,"w":3,"h":4})")).error().key,
            "x");
  EXPECT_FALSE(read_fraction_rect(json::Value::parse("[1,2,3]")));

  const auto geom =
      read_page_geom(json::Value::parse(R"({"wm":612,"hm":792,"rotate":90,"llx":0,"lly":0})"));
  ASSERT_TRUE(geom);
  EXPECT_EQ(*geom, (PageGeom{612, 792, 90, 0, 0}));
  EXPECT_EQ(*read_page_geom(json::Value::parse("[612,792,90,0,0]")), *geom);
  EXPECT_EQ(
      read_page_geom(json::Value::parse(R"({"wm":612,"hm":792,"rotate":90,"llx":0})")).error().key,
      "lly");
  // The rotation must be a whole number that fits 32 unsigned bits; 4294967296 is 2^32, one too
  // many.
  for (const char* bad_rotate : {"-90", "90.5", "4294967296"}) {
    const auto bad = read_page_geom(json::Value::parse(
        std::string(R"({"wm":1,"hm":1,"llx":0,"lly":0,"rotate":)") + bad_rotate + "}"));
    ASSERT_FALSE(bad) << bad_rotate;
    EXPECT_EQ(bad.error().key, "rotate");
  }
}

}  // namespace
}  // namespace kalvex::coords
