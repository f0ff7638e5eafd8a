#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/appearance/raster/faces.hpp"

namespace kalvex::appearance::raster {

// The legal note in one line (a single word, trimmed) or two: the first line
// closes at the first word that would take it past half the width of the
// whole note in the regular face; the second takes every word after that.
std::vector<std::string> legal_note_lines(const Faces& faces, std::string_view note);

}  // namespace kalvex::appearance::raster
