#include "platform/zlib/deflate.hpp"

#include <zlib.h>

#include <memory>
#include <new>

namespace kalvex::zlib {

Result<Bytes> compress(ByteView data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  // Left unfilled: the stream is usually far smaller than its bound, and the
  // pages it never reaches are then never touched.
  const auto room = std::make_unique_for_overwrite<Bytef[]>(size);
  const int rc = compress2(room.get(), &size, data.data(), static_cast<uLong>(data.size()), level);
  if (rc == Z_MEM_ERROR) throw std::bad_alloc();
  if (rc != Z_OK)
    return std::unexpected(Error{ErrorKind::Stream, std::string("deflate: ") + zError(rc)});
  return Bytes(room.get(), room.get() + size);
}

}  // namespace kalvex::zlib
