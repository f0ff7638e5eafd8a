#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "core/coords/geometry.hpp"

namespace kalvex::pades {

// Where a visible signature goes; an invisible one uses only `page`.
struct PlacementInput {
  std::optional<std::string> role_name;  // carried for callers, not read by the engine
  std::uint64_t page = 0;                // from 0
  coords::FractionRect rect_fraction;
  coords::PageGeom page_geom;
};

// {"role_name":..,"page":..,"rect_fraction":..,"page_geom":..} or the array
// of those four values.
json::Result<PlacementInput> read_placement_input(const json::Value& value);

}  // namespace kalvex::pades
