// A trusted-root file as a user hands it in, PEM or DER; what comes out is
// then read as a certificate.
#include <cstddef>
#include <cstdint>

#include "core/verify/cms/certificate.hpp"
#include "core/verify/roots/normalize.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  const auto der = verify::roots::normalize_to_der(ByteView(data, size));
  if (der) (void)verify::cms::Certificate::parse(*der);
  return 0;
}
