#pragma once

#include "base/bytes.hpp"

namespace kalvex::zlib {

// One zlib stream (RFC 1950) of `data` at the given level (0 to 9). Works in
// memory and cannot fail short of running out of it.
Bytes compress(ByteView data, int level);

}  // namespace kalvex::zlib
