#include "platform/zlib/deflate.hpp"

#include <zlib.h>

#include <new>

namespace kalvex::zlib {

Result<Bytes> compress(ByteView data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  const int rc = compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  if (rc != Z_OK)
    return std::unexpected(Error{ErrorKind::Stream, std::string("deflate: ") + zError(rc)});
  out.resize(size);
  return out;
}

}  // namespace kalvex::zlib
