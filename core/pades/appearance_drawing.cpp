/*
 * Connects a resolved appearance to the signing code: it wraps the renderer in a callback that
 * prepare_tbs can take, and derives a text key for the pictures drawn.
 */
#include "core/pades/appearance_drawing.hpp"

#include <utility>

#include "core/appearance/raster/render.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::pades {

DrawSignature appearance_drawer(const appearance::ResolvedAppearance& resolved,
                                std::optional<appearance::raster::Canvas> canvas) {
  if (!resolved.is_visible()) return nullptr;
  // `resolved` is captured by reference and the canvas by value. The lambda is mutable so that the
  // first call can move the canvas out; later calls pass none.
  return [&resolved, canvas = std::move(canvas)](
             std::uint32_t width,
             std::uint32_t height) mutable -> std::expected<RgbaPicture, std::string> {
    // Only a drawer given a canvas changes as it draws: its first call takes
    // the canvas.
    auto pixmap = appearance::raster::render(
        resolved, width, height, canvas ? std::exchange(canvas, std::nullopt) : std::nullopt);
    if (!pixmap) return std::unexpected(appearance::raster::display(pixmap.error()));
    // The size is read before release() gives up the pixels of the moved pixmap.
    const std::uint32_t drawn_width = pixmap->width(), drawn_height = pixmap->height();
    return RgbaPicture{drawn_width, drawn_height, std::move(*pixmap).release()};
  };
}

std::string picture_content(const appearance::ResolvedAppearance& resolved) {
  // Works on a copy, so the caller's appearance keeps its image. The 32-byte digest stands in for
  // the image, which keeps the key short yet different for different images.
  appearance::ResolvedAppearance keyed = resolved;
  if (keyed.image_bytes) {
    const auto digest = crypto::sha256(*keyed.image_bytes);
    keyed.image_bytes = Bytes(digest.begin(), digest.end());
  }
  return appearance::resolved_to_compact(keyed);
}

Result<Tbs> prepare_tbs(ByteView input, const PlacementInput& placement,
                        const appearance::ResolvedAppearance& resolved, ByteView signer_cert,
                        const std::vector<Bytes>& chain, const SigningTime& signing_time,
                        bool want_timestamp) {
  return prepare_tbs(input, placement, appearance_drawer(resolved), signer_cert, chain,
                     signing_time, want_timestamp);
}

}  // namespace kalvex::pades
