#pragma once

#include <cstdint>
#include <set>

#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// Whether any object of `revision` (or its trailer) holds a reference to one
// of `numbers`. An object that cannot be read, or a value nested too deep to
// walk, counts as referring: what it holds is unknown.
bool refers_to_any(const kalvex::pdf::Document& revision, const std::set<std::uint32_t>& numbers);

}  // namespace kalvex::verify::pdf
