#pragma once

#include <cstddef>

#include "base/bytes.hpp"
#include "core/verify/zip/error.hpp"

namespace kalvex::verify::zip {

// Raw DEFLATE bytes inflated to exactly `declared` bytes; the buffer never
// grows past declared + 1, so a stream that expands further is cut off and
// refused.
Result<Bytes> inflate(ByteView compressed, std::size_t declared);

}  // namespace kalvex::verify::zip
