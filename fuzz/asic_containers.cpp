// A ZIP file as verification reads it: every check of the archive, then the
// entries' roles and the container's signatures, references resolved among
// its own data files.
#include <cstddef>
#include <cstdint>

#include "core/verify/asic/verify_asic.hpp"
#include "core/verify/zip/read_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  constexpr std::int64_t kAt = 1'790'000'000;  // 2026-09
  const auto entries = verify::zip::read_entries(ByteView(data, size));
  if (entries) (void)verify::asic::verify_asic(*entries, {}, kAt);
  return 0;
}
