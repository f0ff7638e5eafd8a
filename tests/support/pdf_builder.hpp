#pragma once

#include <string>
#include <vector>

namespace kalvex::testing {

// A PDF with a classic cross-reference table whose objects 1..n are the
// given bodies; `trailer_extra` goes into the trailer after /Size and /Root 1 0 R.
// /Size is the object count + 1 unless `size` is given.
std::string build_pdf(const std::vector<std::string>& bodies, const std::string& trailer_extra = "",
                      std::size_t size = 0);

}  // namespace kalvex::testing
