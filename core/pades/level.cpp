/*
 * Finishes a signature: wraps the token's raw signature in a CMS container, tries to add a
 * timestamp to it, and writes the result into the space reserved in the revision. The plain
 * container is built first and kept, because each timestamp attempt starts from it and each
 * degraded B-B outcome writes it.
 */
#include "core/pades/level.hpp"

#include "core/pades/bt.hpp"
#include "core/pades/cms_builder.hpp"
#include "core/tsp/timestamp_check.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::pades::level {

std::string diagnostic(DegradeReason reason) {
  switch (reason) {
    case DegradeReason::NoTsaConfigured:
      return "NoTsaConfigured";
    case DegradeReason::TsaUnavailable:
      return "TsaUnavailable";
    case DegradeReason::ContentsOverflow:
      return "ContentsOverflow";
    case DegradeReason::PublicTsaUsed:
      return "PublicTsaUsed";
  }
  return {};
}

// An embedding failure is reported as a malformed TSA reply, so finalize_with_level treats it like
// an authority that failed and goes on to the fallback or to B-B.
tsp::TsaResult<Bytes> build_bt_cms(tsp::TsaClient& client, ByteView container, ByteView digest) {
  auto request = tsp::build_tsq(digest);
  if (!request) return request;
  auto response = client.request_timestamp(*request);
  if (!response) return response;
  auto token = tsp::parse_tsr(*response);
  if (!token) return token;
  if (auto checked = tsp::check_token(*token, digest); !checked) {
    return std::unexpected(checked.error());
  }
  auto embedded = bt::embed_signature_timestamp(container, *token);
  if (!embedded) {
    return std::unexpected(
        tsp::TsaError::malformed("embed timestamp token: " + display(embedded.error())));
  }
  return std::move(*embedded);
}

Result<FinalizedSignature> finalize_with_level(Tbs tbs, ByteView signature, bool want_timestamp,
                                               const std::optional<TsaSelection>& tsa) {
  auto bb = cms_builder::build_content_info_der(tbs.signed_attrs_der, signature,
                                                tbs.signer_cert_der, tbs.chain_der);
  if (!bb) return std::unexpected(bb.error());
  // Moves the PDF out of `tbs`, so it can run once per call; the paths below return its result at
  // once. The offset is rebased because `tbs.pdf` may lack the prefix: offset 5000 with a prefix
  // of 4000 writes at 1000.
  auto write_bb = [&](std::optional<DegradeReason> reason) -> Result<FinalizedSignature> {
    auto written = write_cms_into_revision(std::move(tbs.pdf), tbs.contents_offset - tbs.prefix_len,
                                           tbs.contents_len, *bb);
    if (!written) return std::unexpected(written.error());
    return FinalizedSignature{std::move(*written), ReachedLevel::BB, reason};
  };
  if (!want_timestamp) return write_bb(std::nullopt);
  if (!tsa) return write_bb(DegradeReason::NoTsaConfigured);

  // The signature timestamp covers the signature value, nothing else.
  const auto digest = crypto::sha256(signature);
  std::optional<DegradeReason> reason;
  auto bt = build_bt_cms(tsa->primary, *bb, digest);
  if (!bt && tsa->fallback && !tsa->fallback_blocked) {
    bt = build_bt_cms(*tsa->fallback, *bb, digest);
    if (bt) reason = DegradeReason::PublicTsaUsed;
  }
  if (!bt) return write_bb(DegradeReason::TsaUnavailable);

  // `tbs.pdf` is passed without a move because write_bb still needs it if the timestamped
  // container does not fit.
  auto written =
      write_cms_into_revision(tbs.pdf, tbs.contents_offset - tbs.prefix_len, tbs.contents_len, *bt);
  if (written) return FinalizedSignature{std::move(*written), ReachedLevel::BT, reason};
  if (written.error().kind != PadesErrorKind::ContentSizeInsufficient) {
    return std::unexpected(written.error());
  }
  // Replaces a pending PublicTsaUsed, since the fallback's timestamp does not end up in the file.
  return write_bb(DegradeReason::ContentsOverflow);
}

}  // namespace kalvex::pades::level
