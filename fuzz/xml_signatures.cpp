// An XML file as verify-file reads it: the tree, the canonical forms and
// every signature's check and evaluation, detached references answered with
// the input itself.
#include <cstddef>
#include <cstdint>

#include "core/verify/xades/verify_xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const ByteView bytes(data, size);
  constexpr std::int64_t kAt = 1'790'000'000;  // 2026-09
  (void)verify::xades::verify_xml(bytes, bytes, {}, kAt);
  return 0;
}
