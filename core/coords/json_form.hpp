#pragma once

#include "base/json.hpp"
#include "core/coords/geometry.hpp"

// JSON forms of the placement types: an object with named members (others
// ignored) or an array of the values in member order. Duplicate members are
// caught where the text is parsed (json::parse_strict).
namespace kalvex::coords {

json::Result<FractionRect> read_fraction_rect(const json::Value& value);
// {"x":..,"y":..,"w":..,"h":..}, compact, in that order.
std::string write_fraction_rect(const FractionRect& rect);
json::Result<PageGeom> read_page_geom(const json::Value& value);

// A number member or array element; the helpers above share it.
json::Result<double> read_number(const json::Value& value, std::string_view key);
// An array of exactly `count` values, or a WrongType error naming the length.
json::Result<const json::Value*> read_tuple(const json::Value& value, std::size_t count);

}  // namespace kalvex::coords
