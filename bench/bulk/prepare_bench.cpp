// One bulk file's preparation against the signature picture it draws: the
// orchestrator's prepare_file on a one-page PDF with the built-in emblem
// shown (read, probe, picture, revision, hash), and the picture alone at the
// slot's size from the same appearance, so that the picture's share of a
// file's preparation can be read off. BULK_BENCH_PDF names the PDF,
// BULK_BENCH_SIGNER_DER an RSA signer certificate (DER).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/bulk/preparation.hpp"
#include "app/commands/sign/logos.hpp"
#include "app/commands/sign/probe_pdf_pages.hpp"
#include "base/file.hpp"
#include "base/hex.hpp"
#include "core/appearance/raster/render.hpp"
#include "core/appearance/resolve.hpp"
#include "core/coords/geometry.hpp"
#include "core/templates/clock.hpp"
#include "platform/crypto/digest.hpp"

namespace {

using namespace kalvex;
namespace orchestrator = bulk::orchestrator;

struct Inputs {
  std::filesystem::path pdf;
  std::shared_ptr<const orchestrator::PrepCtx> ctx;
};

// The run's settings as a bulk run over this PDF would have them, or none
// when the environment does not name the files.
std::optional<Inputs> inputs() {
  const char* pdf = std::getenv("BULK_BENCH_PDF");
  const char* der_file = std::getenv("BULK_BENCH_SIGNER_DER");
  if (pdf == nullptr || der_file == nullptr) return std::nullopt;
  auto der = file::read_all(der_file);
  if (!der) return std::nullopt;
  orchestrator::BatchConfig config;
  config.paths = {pdf};
  config.base.role_name = "Onaylayan";
  config.base.rect = {0.55, 0.8, 0.35, 0.1};
  config.base.appearance.title = "İmza";
  config.base.appearance.show_emblem = true;
  config.cert.der = std::move(*der);
  config.cert.thumbprint = hex::encode(crypto::sha256(config.cert.der));
  config.cert.subject = "C=TR, O=Kalvex Test, CN=Test Signer, serialNumber=12345678901";
  config.cert.issuer = "C=TR, O=Kalvex Test, CN=Test Intermediate";
  return Inputs{pdf, orchestrator::make_prep_ctx(config)};
}

void prepare_file(benchmark::State& state) {
  const auto in = inputs();
  if (!in) {
    state.SkipWithError("BULK_BENCH_PDF and BULK_BENCH_SIGNER_DER must name the files");
    return;
  }
  for (auto _ : state) {
    auto prepared = orchestrator::prepare_file(in->pdf, *in->ctx);
    if (!prepared) state.SkipWithError("the preparation failed");
    benchmark::DoNotOptimize(prepared);
  }
}

void signature_picture(benchmark::State& state) {
  const auto in = inputs();
  if (!in) {
    state.SkipWithError("BULK_BENCH_PDF and BULK_BENCH_SIGNER_DER must name the files");
    return;
  }
  const auto bytes = file::read_all(in->pdf);
  const auto pages =
      bytes ? commands::sign::probe_pdf_pages(*bytes) : std::unexpected(std::string("unreadable"));
  if (!pages || pages->empty()) {
    state.SkipWithError("BULK_BENCH_PDF has no page to sign");
    return;
  }
  const orchestrator::PrepCtx& ctx = *in->ctx;
  const auto now = templates::now_offset_tr();
  auto resolved = appearance::resolve_or_default(
      ctx.base.appearance, ctx.signer,
      {std::chrono::time_point_cast<std::chrono::microseconds>(now.instant), templates::kTrOffset},
      ctx.logo);
  commands::sign::apply_user_logo(resolved, ctx.user_logo);
  const auto& page = pages->front();
  const coords::Size shown =
      coords::shown_size(ctx.base.rect, {page.wm, page.hm, page.rotate, page.llx, page.lly});
  const auto size = appearance::raster::pixel_size_for_points(shown.width, shown.height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(appearance::raster::render(resolved, size->width, size->height));
  }
}

BENCHMARK(prepare_file)->Unit(benchmark::kMillisecond);
BENCHMARK(signature_picture)->Unit(benchmark::kMillisecond);

}  // namespace
