/*
 * Makes the image of a visible signature: works out its pixel size from the placement, draws it as
 * RGBA, drops the alpha bytes, turns the rows for the page's rotation and deflates them.
 * signature_image runs this path, through the cache if the caller supplies one. blank_canvas_for
 * takes its size from the same picture_size, so a canvas prepared ahead matches what will be
 * drawn.
 */
#include "core/pades/picture.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "core/appearance/raster/render.hpp"
#include "core/coords/geometry.hpp"
#include "core/pades/picture_cache.hpp"
#include "platform/zlib/deflate.hpp"

namespace kalvex::pades {
namespace {

constexpr int kCompressionLevel = 6;

// In place: each pixel's three colour bytes move down over the alpha bytes
// before them, so no byte is overwritten before it is read.
Bytes drop_alpha(Bytes rgba) {
  // Pixel 2 shows why ascending order works: its bytes 8, 9 and 10 go to 6, 7 and 8, and byte 8
  // has already been read when it is overwritten.
  const std::size_t pixels = rgba.size() / 4;
  std::uint8_t* const bytes = rgba.data();
  for (std::size_t i = 0; i < pixels; ++i) {
    bytes[3 * i] = bytes[4 * i];
    bytes[3 * i + 1] = bytes[4 * i + 1];
    bytes[3 * i + 2] = bytes[4 * i + 2];
  }
  rgba.resize(3 * pixels);
  return rgba;
}

}  // namespace

void turn_for_rotation(Bytes& rgb, std::uint32_t& width, std::uint32_t& height,
                       std::uint32_t rotate) {
  // Whole turns are removed first, so 450 acts as 90. For 0, and for an angle that is no multiple
  // of 90, the picture stays as it is.
  const std::uint32_t rot = rotate % 360;
  const std::size_t w = width, h = height;
  if (rot == 180) {
    Bytes turned(rgb.size());
    // A half turn is the pixel order reversed, with the three bytes inside each pixel kept in
    // order: of six pixels, number 1 goes to place 4. Width and height do not change.
    for (std::size_t i = 0, n = w * h; i < n; ++i) {
      std::copy_n(rgb.begin() + 3 * i, 3, turned.begin() + 3 * (n - 1 - i));
    }
    rgb = std::move(turned);
    return;
  }
  if (rot != 90 && rot != 270) return;
  // The turned picture is h wide and w high.
  Bytes turned(rgb.size());
  for (std::size_t ty = 0; ty < w; ++ty) {
    for (std::size_t tx = 0; tx < h; ++tx) {
      // Counter-clockwise: the old top row becomes the left column, read
      // upwards; clockwise: it becomes the right column, read downwards.
      const std::size_t sx = rot == 90 ? w - 1 - ty : ty;
      // With w = 3, h = 2 and rot = 90, target row 0, column 1 takes sx = 2 and sy = 1, the bottom
      // right source pixel. With rot = 270 the same target takes sx = 0 and sy = 0, the top left
      // one.
      const std::size_t sy = rot == 90 ? tx : h - 1 - tx;
      std::copy_n(rgb.begin() + 3 * (sy * w + sx), 3, turned.begin() + 3 * (ty * h + tx));
    }
  }
  rgb = std::move(turned);
  std::swap(width, height);
}

Result<EncodedPicture> encode_picture(const DrawSignature& draw, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t rotate) {
  auto picture = draw(width, height);
  if (!picture) return std::unexpected(PadesError::pdf("signature picture: " + picture.error()));
  // The turning loops index by width and height, so a buffer of another size would be misread or
  // overrun. The first factor is widened so that the product is not computed in 32 bits where
  // std::size_t is larger.
  if (picture->width != width || picture->height != height ||
      picture->rgba.size() != std::size_t{width} * height * 4) {
    return std::unexpected(PadesError::pdf("signature picture: not drawn at the requested size"));
  }
  Bytes rgb = drop_alpha(std::move(picture->rgba));
  turn_for_rotation(rgb, width, height, rotate);
  auto compressed = zlib::compress(rgb, kCompressionLevel);
  if (!compressed) {
    return std::unexpected(
        PadesError::pdf("signature picture: " + zlib::display(compressed.error())));
  }
  // turn_for_rotation has changed these two parameters by now: a picture drawn at 600 x 200 for a
  // page at 90 is returned as 200 x 600.
  return EncodedPicture{width, height, std::move(*compressed)};
}

Result<appearance::raster::PixelSize> picture_size(const PlacementInput& placement) {
  const coords::Size shown = coords::shown_size(placement.rect_fraction, placement.page_geom);
  // Bounded before anything is drawn.
  const auto size = appearance::raster::pixel_size_for_points(shown.width, shown.height);
  if (!size) {
    return std::unexpected(
        PadesError::pdf("signature picture: " + appearance::raster::display(size.error())));
  }
  return *size;
}

std::optional<appearance::raster::Canvas> blank_canvas_for(const PlacementInput& placement,
                                                           bool border) {
  const auto size = picture_size(placement);
  if (!size) return std::nullopt;
  auto canvas = appearance::raster::blank_canvas(size->width, size->height, border);
  if (!canvas) return std::nullopt;
  return std::move(*canvas);
}

Result<incremental::SignatureImage> signature_image(const PlacementInput& placement,
                                                    const SignaturePicture& picture) {
  const coords::PdfRect rect = coords::page_rect(placement.rect_fraction, placement.page_geom);
  const auto size = picture_size(placement);
  if (!size) return std::unexpected(size.error());
  const std::uint32_t rotate = placement.page_geom.rotate;
  // Captures locals by reference, which holds because PictureCache::get runs it before returning
  // and keeps just the result.
  const auto encode = [&]() {
    return encode_picture(picture.draw, size->width, size->height, rotate);
  };
  std::shared_ptr<const EncodedPicture> encoded;
  if (picture.cache != nullptr) {
    // Everything that changes the encoded bytes must be part of the key. A 600 x 200 picture at
    // 450 gives "600x200/90/" and then the content, so equal angles share an entry. The free text
    // comes last, where a slash in it cannot be mistaken for a separator.
    const std::string key = std::to_string(size->width) + "x" + std::to_string(size->height) + "/" +
                            std::to_string(rotate % 360) + "/" + picture.content;
    auto cached = picture.cache->get(key, encode);
    if (!cached) return std::unexpected(cached.error());
    encoded = std::move(*cached);
  } else {
    auto made = encode();
    if (!made) return std::unexpected(made.error());
    encoded = std::make_shared<const EncodedPicture>(std::move(*made));
  }
  // The pixel size comes from `encoded`, not `size`, because a quarter turn swaps the two.
  return incremental::SignatureImage{{rect.x1, rect.y1, rect.x2, rect.y2},
                                     encoded->width,
                                     encoded->height,
                                     encoded->compressed_rgb};
}

}  // namespace kalvex::pades
