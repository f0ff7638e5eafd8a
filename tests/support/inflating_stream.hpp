#pragma once

#include <cstddef>

#include "base/bytes.hpp"

namespace kalvex::testing {

// A zlib stream that inflates to `mebibytes` MiB of zero bytes while it
// holds about a thousandth of that, made without compressing it all: one
// mebibyte is deflated and flushed to a byte boundary, then repeated.
Bytes zlib_of_zeros(std::size_t mebibytes);

}  // namespace kalvex::testing
