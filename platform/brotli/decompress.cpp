/*
 * Decompresses a Brotli stream held wholly in memory, one 64 KiB chunk at a time. The decoder
 * keeps its place in the input between rounds, while each round's output is checked against the
 * cap and then appended. The stream must end exactly where the input ends.
 */
#include "platform/brotli/decompress.hpp"

#include <brotli/decode.h>

#include <memory>

namespace kalvex::brotli {

namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::string display(const Error& error) {
  switch (error.kind) {
    case ErrorKind::Corrupt:
      return "brotli: corrupt stream: " + error.detail;
    case ErrorKind::TooLarge:
      return "brotli: output over the limit: " + error.detail;
  }
  return "brotli: " + error.detail;
}

std::expected<Bytes, Error> decompress(ByteView stream, std::size_t cap) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return std::unexpected(Error{ErrorKind::Corrupt, "decoder not created"});

  Bytes out;
  // The decoder advances this count and the pointer below, so both live outside the loop; the
  // output pair is reset each round.
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    const std::size_t produced = sizeof chunk - available_out;
    // Checked before appending, so the result does not grow past the cap. With a cap of 100000, a
    // first chunk of 65536 fits, and a second may add at most 34464. Output of exactly cap bytes
    // is accepted. This check also comes before the decoder's result is looked at, so TooLarge
    // wins over Corrupt.
    if (out.size() + produced > cap) {
      return std::unexpected(Error{ErrorKind::TooLarge, std::to_string(cap) + " bytes"});
    }
    out.insert(out.end(), chunk, chunk + produced);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) {
          return std::unexpected(Error{ErrorKind::Corrupt, "bytes after the end of the stream"});
        }
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      // All input was offered at the start, so a request for more means a truncated or empty
      // stream.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return std::unexpected(Error{ErrorKind::Corrupt, "stream ends early"});
      case BROTLI_DECODER_RESULT_ERROR:
        return std::unexpected(Error{
            ErrorKind::Corrupt, BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get()))});
    }
  }
}

}  // namespace kalvex::brotli
