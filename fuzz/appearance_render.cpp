// A bundle's appearance policy resolved for a fixed signer and drawn. The
// first two bytes choose the picture's size (up to 256 x 256 pixels), the
// rest is the policy text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/appearance/policy_json.hpp"
#include "core/appearance/raster/render.hpp"
#include "core/appearance/resolve.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvex;
  if (size < 2) return 0;
  const std::uint32_t width = 1u + data[0];
  const std::uint32_t height = 1u + data[1];
  const auto policy = appearance::policy_from_text(
      std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  if (!policy) return 0;
  const auto signer = appearance::CertView::from_dn("CN=Test Signer,O=Kalvex Test,C=TR",
                                                    "CN=Kalvex Test Intermediate,C=TR");
  const appearance::SigningTime time{time::Instant{std::chrono::seconds{1'700'000'000}},
                                     std::chrono::minutes{180}};
  const auto resolved = appearance::resolve_or_default(*policy, signer, time, std::nullopt);
  (void)appearance::raster::render(resolved, width, height);
  return 0;
}
