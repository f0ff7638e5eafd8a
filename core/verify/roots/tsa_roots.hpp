#pragma once

#include <vector>

#include "base/bytes.hpp"

namespace kalvex::verify::tsa_roots {

// The anchors of timestamp validation: all built-in anchors, then those
// trusted only for timestamps (none today).
std::vector<Bytes> trusted_tsa_root_ders();

}  // namespace kalvex::verify::tsa_roots
