#include "core/appearance/raster/faces.hpp"

#include <cstdio>
#include <cstdlib>

namespace kalvex::embedded {
extern const unsigned char kDejaVuSans[];
extern const std::size_t kDejaVuSans_size;
extern const unsigned char kDejaVuSansBold[];
extern const std::size_t kDejaVuSansBold_size;
}  // namespace kalvex::embedded

namespace kalvex::appearance::raster {
namespace {

// The faces are fixed data built into the program; one that does not parse is
// a broken build, not a condition any caller could handle.
Face parse_embedded(const unsigned char* data, std::size_t size, const char* file) {
  auto face = Face::parse(ByteView(data, size));
  if (!face) {
    std::fprintf(stderr, "embedded font %s does not parse: %s\n", file,
                 ::kalvex::raster::display(face.error()).c_str());
    std::abort();
  }
  return std::move(*face);
}

}  // namespace

Face regular() {
  return parse_embedded(embedded::kDejaVuSans, embedded::kDejaVuSans_size, "DejaVuSans.ttf");
}

Face bold() {
  return parse_embedded(embedded::kDejaVuSansBold, embedded::kDejaVuSansBold_size,
                        "DejaVuSans-Bold.ttf");
}

}  // namespace kalvex::appearance::raster
