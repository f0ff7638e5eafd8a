#pragma once

#include <string>

namespace kalvex::json {

// The one text of a floating-point number that every writer uses, so that
// files, replies and checksums agree: the shortest digits that read back to
// the same double, in fixed notation with at least one fractional digit when
// 1e-5 <= |v| < 1e16 (595.0, 0.00001), otherwise as d[.ddd]e±N (1e+16, 1e-6,
// 1.5e-7). Zero is 0.0 or -0.0. Not for NaN or infinities, which JSON lacks.
std::string format_double(double value);

}  // namespace kalvex::json
