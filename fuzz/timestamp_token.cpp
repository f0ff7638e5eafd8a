// The signature-timestamp token of a CMS's first SignerInfos.
#include <cstddef>
#include <cstdint>

#include "core/verify/timestamp/token.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  for (std::size_t index = 0; index < 3; ++index) {
    (void)verify::timestamp::extract_token_at(ByteView(data, size), index);
  }
  return 0;
}
