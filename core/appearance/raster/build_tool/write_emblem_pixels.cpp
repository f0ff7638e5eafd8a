// write-emblem-pixels OUTPUT: writes the built-in emblem as decode_png gives
// it, its width and height (each four bytes, little-endian) followed by its
// premultiplied RGBA rows. Run by the build; emblem_pixels() reads the result.
#include <cstdio>

#include "core/appearance/emblem.hpp"
#include "platform/raster/png.hpp"

namespace {

bool put_u32(std::FILE* out, std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return std::fwrite(bytes, 1, 4, out) == 4;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalvex;
  if (argc != 2) {
    std::fprintf(stderr, "usage: write-emblem-pixels OUTPUT\n");
    return 2;
  }
  const auto pixels = raster::decode_png(appearance::emblem_png_view());
  if (!pixels) {
    std::fprintf(stderr, "the emblem does not decode: %s\n",
                 raster::display(pixels.error()).c_str());
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const auto data = pixels->data();
  const bool written = put_u32(out, pixels->width()) && put_u32(out, pixels->height()) &&
                       std::fwrite(data.data(), 1, data.size(), out) == data.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "%s: write failed\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
