// Draws a 200 x 80 pt signature at 300 dpi (833 x 333 pixels) from a typical
// appearance: title, three lines, the emblem and the legal note.
#include <benchmark/benchmark.h>

#include "core/appearance/emblem.hpp"
#include "core/appearance/raster/render.hpp"
#include "core/appearance/resolve.hpp"

namespace {

using namespace kalvex;

appearance::ResolvedAppearance typical(bool with_emblem) {
  appearance::AppearancePolicy policy;
  policy.title = "Elektronik İmza";
  policy.text_lines = {{"name", appearance::TextSource::FromCert, std::nullopt, true},
                       {"eshs", appearance::TextSource::FromCert, std::nullopt, true},
                       {"date", appearance::TextSource::FromCert, std::nullopt, true}};
  const appearance::CertView signer{"Ayşe Gül Yılmaz", "Nitelikli ESHS A.Ş."};
  // The fixed text parses, so the optional is dereferenced unchecked. It yields 11:05:09 UTC, and
  // the offset is passed beside it because the instant alone no longer carries it.
  const appearance::SigningTime when{*time::parse_rfc3339("2025-03-07T14:05:09+03:00"),
                                     time::kTurkeyOffset};
  return appearance::resolve_or_default(
      policy, signer, when, with_emblem ? std::optional(appearance::emblem_png()) : std::nullopt);
}

void render_signature(benchmark::State& state, bool with_emblem, bool png) {
  // The appearance and the size are worked out once before the loop, so the timings leave them out
  // and cover only the render or render_png call.
  const auto resolved = typical(with_emblem);
  const auto size = appearance::raster::pixel_size_for_points(200, 80);
  for (auto _ : state) {
    if (png) {
      // DoNotOptimize keeps the compiler from dropping a call whose result is otherwise unused.
      benchmark::DoNotOptimize(appearance::raster::render_png(resolved, size->width, size->height));
    } else {
      benchmark::DoNotOptimize(appearance::raster::render(resolved, size->width, size->height));
    }
  }
}

// The flags are with_emblem, then png: the first and third cases differ only in PNG output, the
// first and second only in whether an emblem is passed.
BENCHMARK_CAPTURE(render_signature, pixels_emblem, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_signature, pixels_initials, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_signature, png_emblem, true, true)->Unit(benchmark::kMillisecond);

}  // namespace
