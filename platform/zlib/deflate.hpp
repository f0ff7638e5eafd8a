#pragma once

#include "base/bytes.hpp"
#include "platform/zlib/error.hpp"

namespace kalvex::zlib {

// One zlib stream (RFC 1950) of `data` at the given level (0 to 9), made in
// memory. Running out of memory throws std::bad_alloc; a level the library
// refuses is an error.
Result<Bytes> compress(ByteView data, int level);

}  // namespace kalvex::zlib
