/*
 * Reads a placement from JSON in either of two shapes, an object with named members or an array of
 * four values. member hides the difference, so the fields are read by one sequence of steps, and
 * the first that is missing or malformed ends the read with its error.
 */
#include "core/pades/placement.hpp"

#include "core/coords/json_form.hpp"

namespace kalvex::pades {
namespace {

json::Error wrong_type(std::string key, std::string detail) {
  return json::Error{json::ErrorKind::WrongType, std::move(key), std::move(detail)};
}

// For an array `index` is used unchecked, so the caller must have confirmed the four values
// beforehand. A null pointer result means that an optional member is absent from an object.
json::Result<const json::Value*> member(const json::Value& value, const char* key,
                                        std::size_t index, bool required) {
  if (value.is_array()) return &value[index];
  auto it = value.find(key);
  if (it != value.end()) return &*it;
  if (!required) return nullptr;
  return std::unexpected(json::Error{json::ErrorKind::MissingKey, key, ""});
}

}  // namespace

json::Result<PlacementInput> read_placement_input(const json::Value& value) {
  if (!value.is_object()) {
    if (auto tuple = coords::read_tuple(value, 4); !tuple) return std::unexpected(tuple.error());
  }
  PlacementInput input;
  auto role = member(value, "role_name", 0, false);
  if (!role) return std::unexpected(role.error());
  if (*role && !(*role)->is_null()) {
    if (!(*role)->is_string()) return std::unexpected(wrong_type("role_name", "text"));
    input.role_name = (*role)->get<std::string>();
  }
  auto page = member(value, "page", 1, true);
  if (!page) return std::unexpected(page.error());
  // Refuses -1 and 2.0 alike, since neither is held as an unsigned integer.
  if (!(*page)->is_number_unsigned()) {
    return std::unexpected(wrong_type("page", "non-negative integer"));
  }
  input.page = (*page)->get<std::uint64_t>();
  auto rect = member(value, "rect_fraction", 2, true);
  if (!rect) return std::unexpected(rect.error());
  auto fraction = coords::read_fraction_rect(**rect);
  if (!fraction) return std::unexpected(fraction.error());
  input.rect_fraction = *fraction;
  auto geom_value = member(value, "page_geom", 3, true);
  if (!geom_value) return std::unexpected(geom_value.error());
  auto geom = coords::read_page_geom(**geom_value);
  if (!geom) return std::unexpected(geom.error());
  input.page_geom = *geom;
  return input;
}

}  // namespace kalvex::pades
