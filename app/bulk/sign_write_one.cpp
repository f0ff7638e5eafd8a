#include "app/bulk/sign_write_one.hpp"

#include <chrono>
#include <optional>

#include "app/bulk/output_syncer.hpp"
#include "app/tsa_proxy/prefetched_tsr.hpp"
#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "core/pades/cms_builder.hpp"
#include "core/pades/level.hpp"
#include "platform/log/log.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace sign = commands::sign;
using Clock = std::chrono::steady_clock;

constexpr log::Logger kLog{"kalvex_imza_devod::bulk::orchestrator"};

// The signed revision that follows the source, or after an upgrade the
// whole signed file.
struct SignedBytes {
  Bytes pdf;
  std::string level;
  bool after_source = true;
};
using Assembly = std::expected<SignedBytes, BatchError>;

// The container around the signature, without a timestamp, in the revision.
Assembly assemble_basic(pades::Tbs tbs, ByteView signature) {
  auto cms = pades::cms_builder::build_content_info_der(tbs.signed_attrs_der, signature,
                                                        tbs.signer_cert_der, tbs.chain_der);
  if (!cms) return std::unexpected(from_pades_error(cms.error()));
  auto pdf = pades::write_cms_into_revision(
      std::move(tbs.pdf), tbs.contents_offset - tbs.prefix_len, tbs.contents_len, *cms);
  if (!pdf) return std::unexpected(from_pades_error(pdf.error()));
  return SignedBytes{std::move(*pdf), "B-B"};
}

// The container with the enricher's timestamp over the signature, in the
// revision; a timestamped level never falls back to an untimestamped file.
Assembly assemble_timestamped(pades::Tbs tbs, ByteView signature, LevelEnricher* enricher) {
  if (enricher == nullptr) return std::unexpected(BatchError::TsaHatasi);
  auto reply = enricher->timestamp(signature);
  if (!reply) return std::unexpected(BatchError::TsaHatasi);
  tsa_proxy::PrefetchedTsr prefetched(std::move(*reply));
  auto finalized = pades::level::finalize_with_level(std::move(tbs), signature, true,
                                                     pades::level::TsaSelection{prefetched});
  if (!finalized) return std::unexpected(from_pades_error(finalized.error()));
  if (finalized->level != pades::level::ReachedLevel::BT) {
    return std::unexpected(BatchError::TsaHatasi);
  }
  return SignedBytes{std::move(finalized->signed_pdf), "B-T"};
}

// The whole signed file, for an upgrade: the source's bytes, then the revision.
void join_source(const sign::SourcePdf& source, SignedBytes& signed_bytes) {
  signed_bytes.pdf = source.followed_by(signed_bytes.pdf);
  signed_bytes.after_source = false;
}

// B-LT or B-LTA on top of a timestamped file; a failed upgrade keeps B-T.
void upgrade(SignedBytes& signed_bytes, const BatchConfig& config, const std::string& name) {
  auto upgraded = config.enricher->upgrade(signed_bytes.pdf, config.cert.der);
  if (!upgraded) {
    kLog.warn("bulk: {} için uzun-dönem zenginleştirme yapılamadı, B-T belge korundu", name);
    return;
  }
  signed_bytes.pdf = std::move(upgraded->pdf);
  const bool archived = config.level == sign::TargetLevel::Blta && upgraded->archive_timestamp;
  signed_bytes.level = archived ? "B-LTA" : "B-LT";
}

// The source by a kernel copy (refused when it changed since it was
// prepared), then the revision; or the whole file as it is.
IoResult<store::StagedFile> write_output(const std::filesystem::path& target,
                                         const sign::SourcePdf& source,
                                         const SignedBytes& signed_bytes) {
  return store::StagedFile::write(target, [&source, &signed_bytes](int fd) -> IoResult<void> {
    if (signed_bytes.after_source) {
      if (auto copied = source.copy_into(fd); !copied) return copied;
    }
    return file::write_fd(fd, signed_bytes.pdf);
  });
}

std::optional<BatchError> gate_refusal(PinGateReader* reader) {
  if (reader == nullptr) return std::nullopt;
  switch (reader->read_gate()) {
    case pin_gate::PinGate::HardStopFinalTry:
      return BatchError::SonDenemeOnayGerekli;
    case pin_gate::PinGate::LockedRefuse:
      return BatchError::TokenKilitli;
    case pin_gate::PinGate::Ok:
    case pin_gate::PinGate::WarnLow:
      break;
  }
  return std::nullopt;
}

}  // namespace

BatchError from_write_error(const IoError& error) {
  return disk_full(error) ? BatchError::DiskYetersiz : BatchError::YazmaHatasi;
}

std::uint64_t whole_ms(Clock::duration elapsed) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

FileOutcome sign_write_one(const std::filesystem::path& source, Prepared prepared,
                           SigningParts& parts) {
  const BatchConfig& config = parts.config;
  const Clock::time_point file_start = Clock::now();
  const std::string name = file_name(source);

  auto output = pipeline::choose_output_path(source, config.output, config.overwrite,
                                             prepared.stamp, parts.protected_files);
  if (!output) return output.error();
  if (!*output) return FileSkipped{};
  if (auto refusal = gate_refusal(parts.gate_reader)) return *refusal;

  const Clock::time_point signing_start = Clock::now();
  auto signature = parts.signer.sign(prepared.tbs.hash);
  if (!signature) return from_token_error(signature.error());
  const Clock::time_point finishing_start = Clock::now();

  Assembly assembled =
      config.level == sign::TargetLevel::Bb
          ? assemble_basic(std::move(prepared.tbs), *signature)
          : assemble_timestamped(std::move(prepared.tbs), *signature, config.enricher.get());
  if (!assembled) return assembled.error();
  if (keeps_source_bytes(config.level) && config.enricher) {
    join_source(*prepared.source, *assembled);
    upgrade(*assembled, config, name);
  }

  auto written = write_output(**output, *prepared.source, *assembled);
  if (!written) {
    kLog.warn("bulk: {} yazılamadı: {}", name, display(written.error()));
    return from_write_error(written.error());
  }
  // By its name, and by the file that will bear it once it is on disk.
  parts.protected_files.add(**output);
  parts.protected_files.add(written->temporary());
  kLog.info("bulk timing {}: sign={}ms finalize+write={}ms (prep off-thread)", name,
            whole_ms(finishing_start - signing_start), whole_ms(Clock::now() - finishing_start));
  return FileWritten{
      std::move(*written),
      FileSigned{std::move(**output), std::move(assembled->level), std::move(prepared.signed_at),
                 whole_ms(Clock::now() - file_start)}};
}

}  // namespace kalvex::bulk::orchestrator
