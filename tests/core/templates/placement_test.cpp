/*
 * Tests how a signer's choice, a role name or a slot id, is turned into placements on the
 * template's pages. The input selects slots, each slot's page number finds the page geometry, and
 * the certificate view and date fill in the appearance. The slot and with helpers build the
 * templates, and failures are compared by their displayed text.
 */
#include "core/templates/placement.hpp"

#include <gtest/gtest.h>

namespace kalvex::templates::placement {
namespace {

using namespace std::chrono;

Slot slot(std::string id, std::string role, std::uint32_t page) {
  Slot s;
  s.slot_id = std::move(id);
  s.role_name = std::move(role);
  s.page = page;
  s.rect_fraction = {0.1, 0.2, 0.3, 0.1};
  // The placeholder and the two from-cert lines have no fixed text, so their resolved form must
  // come from the certificate view and the date.
  s.appearance.heading = "{signer_name}";
  s.appearance.text_lines = {{"eshs", appearance::TextSource::FromCert, std::nullopt, true},
                             {"date", appearance::TextSource::FromCert, std::nullopt, true}};
  return s;
}

Template with(std::vector<Slot> slots, std::vector<std::uint32_t> pages) {
  Template t;
  t.id = "t";
  t.name = "T";
  t.slots = std::move(slots);
  // Rotation 90 and origin 1, 2 are unlike the zero defaults, so a geometry value lost on the way
  // to the placement would show.
  for (std::uint32_t p : pages) t.pages.push_back({p, 595, 842, 90, 1, 2, {}});
  return t;
}

const appearance::CertView kSigner{"Ayşe Yılmaz", "Test ESHS"};
constexpr year_month_day kDate{year{2025}, month{3}, day{14}};

// Roles match exactly: a different letter case or a trailing space finds nothing. Results keep
// slot order, not page order, so pages 2 and 1 come back that way. One slot on an undeclared page
// fails the whole request, even if another slot could be placed.
TEST(Placement, PicksMatchingSlotsInSlotOrderOrFailsWithTheAskedText) {
  const Template two_roles =
      with({slot("b", "Onay", 2), slot("a", "Onay", 1), slot("c", "Kontrol", 1)}, {1, 2});
  const struct {
    Template record;
    PlacementInput input;
    std::vector<std::string> slot_pages;  // page of each placement, or the error text
  } cases[] = {
      {two_roles, ByRoleName{"Onay"}, {"2", "1"}},
      {with({slot("a", "Onay", 1), slot("b", "Onay", 2)}, {1, 2}), ByRoleName{"Onay"}, {"1", "2"}},
      {two_roles, ByRoleName{"onay"}, {"Bu şablonda 'onay' rolü yok"}},
      {two_roles, ByRoleName{"Onay "}, {"Bu şablonda 'Onay ' rolü yok"}},
      {with({}, {1}), ByRoleName{"Onay"}, {"Bu şablonda 'Onay' rolü yok"}},
      {with({}, {1}), BySlotId{"x"}, {"Bu şablonda 'x' kimlikli alan yok"}},
      {with({slot("a", "Onay", 3)}, {1, 2}),
       ByRoleName{"Onay"},
       {"Şablonda sayfa 3 için geometri tanımı yok"}},
      {with({slot("a", "Onay", 1), slot("b", "Onay", 5)}, {1}),
       ByRoleName{"Onay"},
       {"Şablonda sayfa 5 için geometri tanımı yok"}},
      {two_roles, BySlotId{"c"}, {"1"}},
  };
  for (const auto& c : cases) {
    const auto placed = resolve_my_placements(c.record, c.input, kSigner, kDate);
    // Pages or the error text go into the same list, so a single comparison covers success and
    // failure.
    std::vector<std::string> got;
    if (placed) {
      for (const SlotPlacement& p : *placed) got.push_back(std::to_string(p.page));
    } else {
      got.push_back(display(placed.error()));
    }
    EXPECT_EQ(got, c.slot_pages);
  }
}

TEST(Placement, CarriesTheSlotAndItsFirstPageEntryAndResolvesTheAppearance) {
  Template t = with({slot("c", "Kontrol", 1)}, {1});
  t.pages.push_back({1, 100, 100, 0, 0, 0, {}});  // a second entry for the same page is ignored
  const auto placed = resolve_my_placement(t, BySlotId{"c"}, kSigner, kDate);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->role_name, "Kontrol");
  EXPECT_EQ(placed->page_geom, (coords::PageGeom{595, 842, 90, 1, 2}));
  // The placement keeps the slot's unresolved appearance next to the resolved one, so the heading
  // still holds its placeholder here.
  EXPECT_EQ(placed->appearance, t.slots[0].appearance);
  EXPECT_EQ(placed->resolved.heading, "Ayşe Yılmaz");
  EXPECT_EQ(placed->resolved.resolved_lines.size(), 2u);
  EXPECT_EQ(placed->resolved.resolved_lines[0], "Test ESHS");
  // Only the date is searched for, leaving the wording around it open.
  EXPECT_NE(placed->resolved.resolved_lines[1].find("2025-03-14"), std::string::npos);
  const std::string json = placement_to_compact(*placed);
  EXPECT_TRUE(json.starts_with(
      R"({"role_name":"Kontrol","page":1,"rect_fraction":{"x":0.1,"y":0.2,"w":0.3,"h":0.1},)"
      R"("page_geom":{"wm":595.0,"hm":842.0,"rotate":90,"llx":1.0,"lly":2.0},"appearance":{)"));
  EXPECT_NE(json.find(R"(,"resolved":{"title":null,"heading":"Ayşe Yılmaz")"), std::string::npos);
}

}  // namespace
}  // namespace kalvex::templates::placement
