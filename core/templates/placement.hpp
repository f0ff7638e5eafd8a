#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "core/appearance/cert_view.hpp"
#include "core/appearance/policy.hpp"
#include "core/appearance/resolved_appearance.hpp"
#include "core/coords/geometry.hpp"
#include "core/templates/model.hpp"

// Picks a signer's slot of a template and resolves it for the signer's
// certificate and the signing date.
namespace kalvex::templates::placement {

// Which slots are the signer's; texts compared byte for byte.
struct ByRoleName {
  std::string role_name;
};
struct BySlotId {
  std::string slot_id;
};
using PlacementInput = std::variant<ByRoleName, BySlotId>;

struct SlotPlacement {
  std::string role_name;
  std::uint32_t page = 0;
  coords::FractionRect rect_fraction;
  coords::PageGeom page_geom;
  appearance::AppearancePolicy appearance;
  appearance::ResolvedAppearance resolved;
};

enum class PlacementErrorKind { RoleNotFound, SlotNotFound, PageGeometryMissing };

struct PlacementError {
  PlacementErrorKind kind;
  std::string asked;       // the role name or slot id asked for
  std::uint32_t page = 0;  // PageGeometryMissing
};

// "Bu şablonda '{}' rolü yok", "Bu şablonda '{}' kimlikli alan yok",
// "Şablonda sayfa {} için geometri tanımı yok".
std::string display(const PlacementError& e);

// One placement per matching slot, in slot order; never empty. Every
// matching slot needs the geometry of its page, or the whole call fails.
std::expected<std::vector<SlotPlacement>, PlacementError> resolve_my_placements(
    const Template& record, const PlacementInput& input, const appearance::CertView& signer,
    std::chrono::year_month_day date);

// The placement of the first matching slot.
std::expected<SlotPlacement, PlacementError> resolve_my_placement(
    const Template& record, const PlacementInput& input, const appearance::CertView& signer,
    std::chrono::year_month_day date);

// {"role_name","page","rect_fraction","page_geom","appearance","resolved"}.
std::string placement_to_compact(const SlotPlacement& placement);

}  // namespace kalvex::templates::placement
