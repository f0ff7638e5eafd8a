#include "platform/zlib/deflate.hpp"

#include <zlib.h>

#include <new>

namespace kalvex::zlib {

Bytes compress(ByteView data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  const int rc = compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
  // With a buffer of compressBound's size, only memory can run out.
  if (rc != Z_OK) throw std::bad_alloc();
  out.resize(size);
  return out;
}

}  // namespace kalvex::zlib
