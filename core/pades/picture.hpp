#pragma once

#include <cstdint>
#include <optional>

#include "core/appearance/raster/render.hpp"
#include "core/incremental/sig_revision.hpp"
#include "core/pades/error.hpp"
#include "core/pades/placement.hpp"
#include "core/pades/tbs.hpp"

namespace kalvex::pades {

// Turns RGB rows so that they stand upright on a page shown with /Rotate
// `rotate`: 90 a quarter turn counter-clockwise, 270 clockwise, 180 a half
// turn. Width and height are updated.
void turn_for_rotation(Bytes& rgb, std::uint32_t& width, std::uint32_t& height,
                       std::uint32_t rotate);

// A drawn signature as a revision embeds it: RGB rows turned for the page,
// deflated.
struct EncodedPicture {
  std::uint32_t width = 0;  // after turning
  std::uint32_t height = 0;
  Bytes compressed_rgb;
};

// Draws the picture at width x height pixels and encodes it for a page shown
// with /Rotate `rotate`.
Result<EncodedPicture> encode_picture(const DrawSignature& draw, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t rotate);

// The pixel size a field's picture is drawn at: its shown size at 300 dots
// per inch, before any turn for the page.
Result<appearance::raster::PixelSize> picture_size(const PlacementInput& placement);

// The blank canvas of the field's picture (see appearance::raster::Canvas),
// for drawing it ahead; none for a size the drawing will refuse.
std::optional<appearance::raster::Canvas> blank_canvas_for(const PlacementInput& placement,
                                                           bool border);

// Draws the signature at its shown size, or takes it from the picture's
// cache, and makes the image the revision embeds.
Result<incremental::SignatureImage> signature_image(const PlacementInput& placement,
                                                    const SignaturePicture& picture);

}  // namespace kalvex::pades
