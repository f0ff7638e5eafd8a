// A CMS ContentInfo as a PDF's /Contents carries it: the SignedData and its
// embedded certificates.
#include <cstddef>
#include <cstdint>

#include "core/verify/cms/embedded_certs.hpp"
#include "core/verify/cms/signed_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  auto signed_data = verify::cms::parse_signed_data(ByteView(data, size));
  if (signed_data) (void)verify::cms::embedded_certs(*signed_data);
  return 0;
}
