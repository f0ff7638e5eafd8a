/*
 * Turns one source PDF into a signature revision and the hash the token signs. make_prep_ctx
 * gathers what the whole run shares into a const context, and prepare_file reads it for each file,
 * so preparations on several threads can use it together. prepare_file goes from cheap checks to
 * the costly drawing and stops at the first failure, which it returns as a BatchError.
 */
#include "app/bulk/preparation.hpp"

#include "app/commands/sign/logos.hpp"
#include "app/commands/sign/pdf_file.hpp"
#include "app/commands/sign/probe_pdf_pages.hpp"
#include "core/appearance/resolve.hpp"
#include "core/bulk/encryption_sniff.hpp"
#include "core/pades/appearance_drawing.hpp"
#include "core/templates/clock.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace sign = commands::sign;

pades::PlacementInput placement_for(const pipeline::BasePlacement& base,
                                    const sign::OpenPdfPage& page) {
  pades::PlacementInput placement;
  placement.role_name = base.role_name;
  placement.page = base.page;
  placement.rect_fraction = base.rect;
  placement.page_geom = {page.wm, page.hm, page.rotate, page.llx, page.lly};
  return placement;
}

}  // namespace

std::shared_ptr<const PrepCtx> make_prep_ctx(const BatchConfig& config) {
  auto ctx = std::make_shared<PrepCtx>();
  ctx->base = config.base;
  ctx->signer_der = config.cert.der;
  ctx->signer = appearance::CertView::from_dn(config.cert.subject, config.cert.issuer);
  ctx->chain = config.chain;
  ctx->user_logo = sign::load_user_logo(config.base.appearance.image_ref);
  // Without the emblem policy logo stays empty, though user_logo is loaded either way, as
  // prepare_file applies it separately.
  if (config.base.appearance.show_emblem) {
    ctx->logo = ctx->user_logo ? *ctx->user_logo : sign::stamp_emblem_png();
  }
  ctx->level = config.level;
  return ctx;
}

// Also used by sign_write_one when it assembles the container. The return after the switch covers
// a value outside the listed kinds.
BatchError from_pades_error(const pades::PadesError& error) {
  switch (error.kind) {
    case pades::PadesErrorKind::Pdf:
      return BatchError::BozukPdf;
    case pades::PadesErrorKind::Cms:
    case pades::PadesErrorKind::ContentSizeInsufficient:
      return BatchError::FinalizeHatasi;
    case pades::PadesErrorKind::Sign:
      return BatchError::HazirlamaHatasi;
  }
  return BatchError::HazirlamaHatasi;
}

// Relies on the order of the enumerators, as does want_timestamp in prepare_file: a new level must
// be placed by rank.
bool keeps_source_bytes(sign::TargetLevel level) { return level >= sign::TargetLevel::Blt; }

Preparation prepare_file(const std::filesystem::path& path, const PrepCtx& ctx) {
  crypto::Hasher source_hash(crypto::DigestAlgorithm::Sha256);
  auto source = sign::open_source_pdf(path, source_hash);
  if (!source) return std::unexpected(BatchError::OkumaHatasi);
  // A view into source, so it may be read only until release_bytes below.
  const ByteView pdf = source->bytes();
  if (pipeline::looks_encrypted(pdf)) return std::unexpected(BatchError::ParolaliPdf);
  const auto pages = sign::probe_pdf_pages(pdf);
  if (!pages) return std::unexpected(BatchError::BozukPdf);
  // Pages count from zero: page 2 of a two-page file is refused. This also guards the index into
  // pages below.
  if (ctx.base.page >= pages->size()) return std::unexpected(BatchError::SayfaYok);

  // One clock reading gives the signing time, signed_at and the name stamp, so the three cannot
  // disagree.
  const templates::TrDateTime now = templates::now_offset_tr();
  const pades::SigningTime signing_time{
      std::chrono::time_point_cast<std::chrono::microseconds>(now.instant), templates::kTrOffset};
  auto resolved = appearance::resolve_or_default(
      ctx.base.appearance, ctx.signer, {signing_time.instant, signing_time.offset}, ctx.logo);
  sign::apply_user_logo(resolved, ctx.user_logo);

  pades::SignaturePicture picture(pades::appearance_drawer(resolved));
  if (picture.draw) {
    picture.cache = ctx.pictures.get();
    picture.content = pades::picture_content(resolved);
  }
  const bool want_timestamp = ctx.level > sign::TargetLevel::Bb;
  auto tbs = pades::prepare_appended_tbs(pdf, std::move(source_hash),
                                         placement_for(ctx.base, (*pages)[ctx.base.page]), picture,
                                         ctx.signer_der, ctx.chain, signing_time, want_timestamp);
  if (!tbs) return std::unexpected(from_pades_error(tbs.error()));
  // Must follow prepare_appended_tbs, which still reads pdf. The source object itself lives on in
  // Prepared for the later copy.
  if (!keeps_source_bytes(ctx.level)) source->release_bytes();
  return Prepared{std::make_unique<sign::SourcePdf>(std::move(*source)), std::move(*tbs),
                  templates::rfc3339_tr(now), pipeline::time_stamp(now)};
}

}  // namespace kalvex::bulk::orchestrator
