/*
 * Draws a signature appearance for a placeholder signer and returns the picture as Base64 text.
 * The size is checked before any logo is loaded or anything drawn, and resolving goes through
 * resolve_with_pictures.
 */
#include "app/commands/sign/preview.hpp"

#include <cmath>

#include "app/commands/sign/logos.hpp"
#include "base/base64.hpp"
#include "core/appearance/raster/render.hpp"
#include "core/templates/clock.hpp"

namespace kalvex::commands::sign {

std::expected<std::string, std::string> preview_appearance(
    const appearance::AppearancePolicy& policy, double width_pt, double height_pt) {
  constexpr std::string_view kInvalidSize = "Geçersiz önizleme boyutu.";
  // Zero, negative, infinite and NaN sizes are refused before they reach the conversion to pixels.
  const auto usable = [](double v) { return std::isfinite(v) && v > 0; };
  if (!usable(width_pt) || !usable(height_pt)) return std::unexpected(std::string(kInvalidSize));
  const auto size = appearance::raster::pixel_size_for_points(width_pt, height_pt);
  if (!size) return std::unexpected(std::string(kInvalidSize));

  const appearance::CertView sample{"Ad Soyad", "Nitelikli ESHS"};
  // The instant is cut to whole microseconds and paired with the offset kTrOffset.
  const appearance::SigningTime now{
      std::chrono::time_point_cast<std::chrono::microseconds>(templates::now_offset_tr().instant),
      templates::kTrOffset};
  const auto resolved = resolve_with_pictures(policy, sample, now);
  auto png = appearance::raster::render_png(resolved, size->width, size->height);
  if (!png) return std::unexpected(appearance::raster::display(png.error()));
  return base64::encode(*png);
}

}  // namespace kalvex::commands::sign
