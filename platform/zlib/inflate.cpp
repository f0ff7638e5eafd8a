/*
 * Turns raw DEFLATE bytes into plain bytes and computes CRC-32, both through zlib. Inflating is
 * one loop that grows the output, hands over input and calls zlib until the stream ends, the limit
 * is reached or the data proves bad. Raw DEFLATE carries no checksum, so a caller who has one
 * compares it with crc32 over the output.
 */
#include "platform/zlib/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace kalvex::zlib {
namespace {

// zlib counts bytes in uInt, which may be narrower than std::size_t, so longer buffers go through
// in pieces.
constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max();

struct InflateEnd {
  void operator()(z_stream* s) const { inflateEnd(s); }
};

Error data_error(std::string_view what) {
  return Error{ErrorKind::Data, "inflate: " + std::string(what)};
}

}  // namespace

Result<Bytes> inflate_raw(ByteView data, std::size_t limit, std::size_t first) {
  z_stream stream{};
  const int init = inflateInit2(&stream, -MAX_WBITS);
  if (init == Z_MEM_ERROR) throw std::bad_alloc();
  if (init != Z_OK) return std::unexpected(Error{ErrorKind::Stream, "inflate: init failed"});
  // Made only after a successful init; it frees zlib's state on every return and when a resize
  // throws.
  const std::unique_ptr<z_stream, InflateEnd> guard(&stream);

  Bytes out(std::min(limit, first));
  std::size_t produced = 0;
  std::size_t consumed = 0;
  while (true) {
    if (produced == out.size()) {
      if (out.size() == limit) return out;
      // With `first` 3 and `limit` 10 the sizes run 3, 6, 10; the 1 lets a zero `first` grow at
      // all.
      out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, 1)));
    }
    if (stream.avail_in == 0 && consumed < data.size()) {
      const std::size_t chunk = std::min(data.size() - consumed, kMaxChunk);
      stream.next_in = const_cast<Bytef*>(data.data() + consumed);
      stream.avail_in = static_cast<uInt>(chunk);
      consumed += chunk;
    }
    const std::size_t room = std::min(out.size() - produced, kMaxChunk);
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    // No progress with all input used up means the stream was cut short; empty `data` ends here
    // too.
    if (rc == Z_BUF_ERROR && stream.avail_in == 0 && consumed == data.size()) {
      return std::unexpected(data_error("unexpected end of stream"));
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return std::unexpected(data_error(stream.msg != nullptr ? stream.msg : zError(rc)));
    }
  }
  out.resize(produced);
  return out;
}

std::uint32_t crc32(ByteView data) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t chunk = std::min(data.size() - done, kMaxChunk);
    crc = ::crc32(crc, data.data() + done, static_cast<uInt>(chunk));
    done += chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace kalvex::zlib
