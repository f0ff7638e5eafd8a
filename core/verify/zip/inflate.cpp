#include "core/verify/zip/inflate.hpp"

#include <fmt/format.h>

#include "platform/zlib/inflate.hpp"

namespace kalvex::verify::zip {

Result<Bytes> inflate(ByteView compressed, std::size_t declared) {
  // The declared size is within the limits and the ratio cap: one buffer of
  // it, rather than one that doubles past it while it fills.
  auto data = zlib::inflate_raw(compressed, declared + 1, declared + 1);
  if (!data) return std::unexpected(Error{ErrorKind::Malformed, display(data.error())});
  if (data->size() != declared) {
    return std::unexpected(
        Error{ErrorKind::Mismatch,
              fmt::format("inflate boyutu beyanla uyuşmuyor ({} ≠ {})", data->size(), declared)});
  }
  return std::move(*data);
}

}  // namespace kalvex::verify::zip
