// Strict Base64: a text that decodes is the one encoding of its bytes.
#include "base/base64.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto bytes = base64::decode(text);
  if (bytes && base64::encode(*bytes) != text) std::abort();
  if (base64::decode(base64::encode(ByteView(data, size))) != Bytes(data, data + size)) {
    std::abort();
  }
  return 0;
}
