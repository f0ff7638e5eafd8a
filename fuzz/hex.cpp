// Hexadecimal: what decodes encodes back to the same digits, case aside.
#include "base/hex.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bytes = hex::decode(text);
  // Two digits make one byte, so four characters must give two bytes.
  if (bytes && bytes->size() * 2 != text.size()) std::abort();
  if (bytes && hex::decode(hex::encode_upper(*bytes)) != bytes) std::abort();
  // Takes the input as raw bytes, so the encoder is tested even when the text is not hexadecimal.
  if (hex::decode(hex::encode(ByteView(data, size))) != Bytes(data, data + size)) std::abort();
  return 0;
}
