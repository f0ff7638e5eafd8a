// Signature discovery over any file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/verify/pdf/discover.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const ByteView pdf(data, size);
  const auto found = verify::pdf::readable_instances(verify::pdf::discover_signatures(pdf).entries);
  for (const auto& signature : found) {
    const auto& [a, b, c, d] = signature.byte_range;
    const auto& [first, second] = signature.signed_content;
    // With 100 bytes of input, the range 0, 40, 60, 40 fits, as 60 + 40 is 100. Both parts must be
    // views into the input itself, not copies, and the CMS must be present.
    if (a + b > size || c + d > size || first.data() != data + a || first.size() != b ||
        second.data() != data + c || second.size() != d || !signature.cms_der) {
      std::abort();
    }
  }
  return 0;
}
