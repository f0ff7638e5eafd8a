/*
 * Finds the slots of a template that belong to a signer and joins each with its page's geometry
 * and with its appearance resolved for the certificate and date. resolve_my_placements does the
 * work, and resolve_my_placement takes its first result, so the single form also fails when a
 * later matching slot lacks geometry. placement_to_compact writes a result as JSON, and display
 * words an error for the user.
 */
#include "core/templates/placement.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/json_emitter.hpp"
#include "core/appearance/policy_json.hpp"
#include "core/appearance/resolve.hpp"

namespace kalvex::templates::placement {
namespace {

bool selects(const PlacementInput& input, const Slot& slot) {
  if (const auto* by_role = std::get_if<ByRoleName>(&input))
    return slot.role_name == by_role->role_name;
  // What is not ByRoleName must be BySlotId. A third alternative in PlacementInput would make this
  // std::get throw, and the one in nothing_selected too.
  return slot.slot_id == std::get<BySlotId>(input).slot_id;
}

PlacementError nothing_selected(const PlacementInput& input) {
  if (const auto* by_role = std::get_if<ByRoleName>(&input)) {
    return PlacementError{PlacementErrorKind::RoleNotFound, by_role->role_name};
  }
  return PlacementError{PlacementErrorKind::SlotNotFound, std::get<BySlotId>(input).slot_id};
}

}  // namespace

std::string display(const PlacementError& e) {
  switch (e.kind) {
    case PlacementErrorKind::RoleNotFound:
      return fmt::format("Bu şablonda '{}' rolü yok", e.asked);
    case PlacementErrorKind::SlotNotFound:
      return fmt::format("Bu şablonda '{}' kimlikli alan yok", e.asked);
    case PlacementErrorKind::PageGeometryMissing:
      return fmt::format("Şablonda sayfa {} için geometri tanımı yok", e.page);
  }
  return {};
}

std::expected<std::vector<SlotPlacement>, PlacementError> resolve_my_placements(
    const Template& record, const PlacementInput& input, const appearance::CertView& signer,
    std::chrono::year_month_day date) {
  std::vector<SlotPlacement> placements;
  for (const Slot& slot : record.slots) {
    if (!selects(input, slot)) continue;
    // Looks the page up by its stored number, not by its position: with pages numbered 2 and 5, a
    // slot on page 5 gets the second entry. If a number occurs twice, the first entry wins.
    const auto page = std::find_if(record.pages.begin(), record.pages.end(),
                                   [&slot](const TemplatePage& p) { return p.page == slot.page; });
    if (page == record.pages.end()) {
      return std::unexpected(
          PlacementError{PlacementErrorKind::PageGeometryMissing, {}, slot.page});
    }
    // Both brace lists are filled by position, so their order has to follow the fields of
    // SlotPlacement and PageGeom.
    placements.push_back(
        SlotPlacement{slot.role_name, slot.page, slot.rect_fraction,
                      coords::PageGeom{page->w, page->h, page->rotate, page->llx, page->lly},
                      slot.appearance, appearance::resolve(slot.appearance, signer, date)});
  }
  // Reached only if each matching slot had its geometry, so an empty list means that nothing
  // matched; a template without slots ends here too.
  if (placements.empty()) return std::unexpected(nothing_selected(input));
  return placements;
}

std::expected<SlotPlacement, PlacementError> resolve_my_placement(
    const Template& record, const PlacementInput& input, const appearance::CertView& signer,
    std::chrono::year_month_day date) {
  auto all = resolve_my_placements(record, input, signer, date);
  if (!all) return std::unexpected(all.error());
  // front() is valid because a successful result holds at least one placement.
  return std::move(all->front());
}

std::string placement_to_compact(const SlotPlacement& p) {
  json::Emitter out(json::Emitter::Style::Compact);
  out.begin_object();
  out.key("role_name");
  out.string(p.role_name);
  out.key("page");
  out.integer(p.page);
  out.key("rect_fraction");
  emit_fraction_rect(out, p.rect_fraction);
  out.key("page_geom");
  out.begin_object();
  out.key("wm");
  out.number(p.page_geom.wm);
  out.key("hm");
  out.number(p.page_geom.hm);
  out.key("rotate");
  out.integer(p.page_geom.rotate);
  out.key("llx");
  out.number(p.page_geom.llx);
  out.key("lly");
  out.number(p.page_geom.lly);
  out.end_object();
  out.key("appearance");
  appearance::emit_policy(out, p.appearance);
  out.key("resolved");
  // resolved_to_compact already returns JSON text, so it is inserted as it is; string() would
  // write it as one quoted string.
  out.raw(appearance::resolved_to_compact(p.resolved));
  out.end_object();
  return out.take();
}

}  // namespace kalvex::templates::placement
