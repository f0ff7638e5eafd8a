#include "platform/raster/png.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <string>

namespace kalvex::raster {
namespace {

// Builds a PNG file by hand so that every colour type and bit depth can be
// fed to the decoder.
class PngBuilder {
 public:
  PngBuilder(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type)
      : width_(width), height_(height) {
    out_ = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(bit_depth),
                             static_cast<std::uint8_t>(colour_type), 0, 0, 0});
    chunk("IHDR", ihdr);
  }
  PngBuilder& plte(Bytes rgb) { return chunk("PLTE", rgb); }
  PngBuilder& trns(Bytes alpha) { return chunk("tRNS", alpha); }
  // Rows of raw samples, each prefixed with filter type 0 here.
  Bytes finish(const std::vector<Bytes>& rows) {
    Bytes raw;
    for (const Bytes& row : rows) {
      raw.push_back(0);
      raw.insert(raw.end(), row.begin(), row.end());
    }
    uLongf size = compressBound(raw.size());
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), raw.size());
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out_;
  }

 private:
  static void put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  PngBuilder& chunk(const char* type, const Bytes& data) {
    put32(out_, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out_.insert(out_.end(), body.begin(), body.end());
    put32(out_, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    return *this;
  }
  std::uint32_t width_, height_;
  Bytes out_;
};

Bytes pixels_of(const Pixmap& p) { return Bytes(p.data().begin(), p.data().end()); }

TEST(DecodePng, ExpandsEveryLayoutToPremultipliedRgba) {
  struct Case {
    const char* name;
    Bytes png;
    Bytes rgba;  // the one-row image's pixels, premultiplied
  };
  const Case cases[] = {
      {"rgb8",
       PngBuilder(2, 1, 8, 2).finish({{10, 20, 30, 40, 50, 60}}),
       {10, 20, 30, 255, 40, 50, 60, 255}},
      {"rgba8 half alpha", PngBuilder(1, 1, 8, 6).finish({{200, 100, 0, 128}}), {100, 50, 0, 128}},
      {"rgba16 reduced",
       PngBuilder(1, 1, 16, 6).finish({{0xAB, 0xCD, 0x12, 0x34, 0, 0, 0xFF, 0xFF}}),
       {0xAB, 0x12, 0, 255}},
      {"grey1",
       PngBuilder(3, 1, 1, 0).finish({{0b10100000}}),
       {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"grey+alpha8", PngBuilder(1, 1, 8, 4).finish({{100, 0}}), {0, 0, 0, 0}},
      {"palette2 with tRNS",
       PngBuilder(2, 1, 2, 3).plte({255, 0, 0, 0, 0, 255}).trns({255, 0}).finish({{0b00010000}}),
       {255, 0, 0, 255, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_png(c.png);
    ASSERT_TRUE(decoded) << c.name << ": " << display(decoded.error());
    EXPECT_EQ(decoded->height(), 1u) << c.name;
    EXPECT_EQ(pixels_of(*decoded), c.rgba) << c.name;
  }
}

TEST(DecodePng, RefusesBrokenInputAndImagesAboveTheLimit) {
  const Bytes good = PngBuilder(2, 2, 8, 6).finish({Bytes(8, 7), Bytes(8, 9)});
  ASSERT_TRUE(decode_png(good, 16));  // 2 x 2 x 4 bytes: exactly the limit
  const auto too_large = decode_png(good, 15);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().kind, ErrorKind::TooLarge);

  // 20000 x 20000 RGBA needs 1.6 GB: refused from the header alone.
  const Bytes huge = PngBuilder(20000, 20000, 8, 6).finish({});
  const auto refused = decode_png(huge);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::TooLarge);

  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size()) - 20);
  Bytes corrupt = good;
  corrupt[40] ^= 0xFF;  // inside the IDAT chunk: the CRC no longer matches
  for (const Bytes& bad : {Bytes{}, to_bytes("GIF89a not a png"), truncated, corrupt,
                           PngBuilder(0, 1, 8, 6).finish({})}) {
    const auto decoded = decode_png(bad);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, ErrorKind::PngDecode) << display(decoded.error());
  }
}

// libpng sizes its row buffers from the header and clears one of them, so a
// tiny file declaring a wide image could make the reader touch gigabytes
// before the limit was looked at.
TEST(DecodePng, RefusesAWideImageBeforeItsRowsAreAllocated) {
  const auto peak_rss_kib = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  };
  // 2^27 pixels of 16-bit RGBA: one input row is 1 GiB.
  const Bytes wide = PngBuilder(1u << 27, 1, 16, 6).finish({});
  const long before = peak_rss_kib();
  const auto refused = decode_png(wide);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::TooLarge) << display(refused.error());
  EXPECT_LT(peak_rss_kib() - before, 256 * 1024) << "KiB of peak memory grown";
}

TEST(EncodePng, WritesOnlyTheThreeChunksAndStraightAlpha) {
  auto pixmap = Pixmap::create(2, 1);
  ASSERT_TRUE(pixmap);
  const Bytes premultiplied = {100, 50, 0, 128, 10, 20, 30, 255};
  std::copy(premultiplied.begin(), premultiplied.end(), pixmap->data().begin());
  const auto png = encode_png(*pixmap);
  ASSERT_TRUE(png);

  std::vector<std::string> chunks;
  for (std::size_t at = 8; at + 8 <= png->size();) {
    const std::uint32_t length =
        ((*png)[at] << 24) | ((*png)[at + 1] << 16) | ((*png)[at + 2] << 8) | (*png)[at + 3];
    chunks.emplace_back(reinterpret_cast<const char*>(png->data() + at + 4), 4);
    at += 12 + length;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ((*png)[24], 8);  // bit depth
  EXPECT_EQ((*png)[25], 6);  // RGBA

  // 100 / (128 / 255) + 0.5 = 199.7 -> 199; decoding premultiplies again.
  const auto back = decode_png(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(pixels_of(*back), (Bytes{100, 50, 0, 128, 10, 20, 30, 255}));
}

}  // namespace
}  // namespace kalvex::raster
