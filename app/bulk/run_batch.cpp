#include "app/bulk/run_batch.hpp"

#include <chrono>
#include <string_view>
#include <type_traits>

#include "app/bulk/file_records.hpp"
#include "app/bulk/preparation_window.hpp"
#include "app/bulk/sign_write_one.hpp"
#include "base/utf8.hpp"
#include "core/bulk/failure_copies.hpp"
#include "core/bulk/naming.hpp"
#include "core/bulk/report.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace sign = commands::sign;
using Clock = std::chrono::steady_clock;
using pin_gate::PinGate;

constexpr std::size_t kTsaFailuresToAbort = 3;
constexpr std::string_view kTsaAbortReason =
    "Zaman damgası sunucusuna arka arkaya 3 kez ulaşılamadı; parti durduruldu. Bağlantı "
    "düzeldiğinde kalan dosyaları yeniden imzalayabilirsiniz.";

std::string_view mode_text(SignerMode mode) {
  return mode == SignerMode::PersistentSession ? "persistent_session" : "cached_pin_relogin";
}

std::optional<std::uint8_t> remaining_hint(PinGate gate) {
  if (gate == PinGate::LockedRefuse) return 0;
  if (gate == PinGate::HardStopFinalTry) return 1;
  return std::nullopt;
}

// Codes after which no further file can be signed.
bool is_fatal(BatchError code) {
  switch (code) {
    case BatchError::PinHatasi:
    case BatchError::TokenKilitli:
    case BatchError::TokenCikarildi:
    case BatchError::WorkerHatasi:
    case BatchError::AnahtarCozulemedi:
    case BatchError::DiskYetersiz:
    case BatchError::SonDenemeOnayGerekli:
    case BatchError::SertifikaGecersiz:
      return true;
    default:
      return false;
  }
}

class Run {
 public:
  Run(BatchConfig config, std::unique_ptr<batch_signer::BatchSigner> signer,
      const CancelFlag& cancel, events::SharedSink sink, std::shared_ptr<PinGateReader> reader)
      : config_(std::move(config)),
        signer_(std::move(signer)),
        cancel_(cancel),
        sink_(std::move(sink)),
        reader_(std::move(reader)),
        signer_view_(appearance::CertView::from_dn(config_.cert.subject, config_.cert.issuer)) {}

  BatchOutcome execute(SecretBuffer pin) {
    const std::uint64_t total = config_.paths.size();
    sink_->emit(events::Started{total, std::string(mode_text(config_.mode))});
    sink_->emit(events::PinGateReported{config_.gate, remaining_hint(config_.gate)});
    rows_.reserve(config_.paths.size());
    if (config_.gate == PinGate::LockedRefuse) return abort(BatchError::TokenKilitli);
    if (config_.gate == PinGate::HardStopFinalTry && !config_.confirm_final_try) {
      return abort(BatchError::SonDenemeOnayGerekli);
    }
    if (cancel_.requested()) return finish();
    if (auto begun = signer_->begin(std::move(pin)); !begun) {
      return abort(from_token_error(begun.error()));
    }
    begun_ = true;

    for (const auto& path : config_.paths) protected_files_.add(path);
    auto ctx = make_prep_ctx(config_);
    PreparationWindow window(
        config_.paths,
        [ctx](const std::filesystem::path& path) { return prepare_file(path, *ctx); },
        default_window_limits());
    SigningParts parts{config_, *signer_, reader_.get(), protected_files_};
    for (std::uint64_t index = 0; index < total; ++index) {
      if (cancel_.requested()) return finish();
      auto prepared = window.next();
      const std::filesystem::path& path = config_.paths[index];
      sink_->emit(events::FileStarted{index, total, file_name(path)});
      FileOutcome outcome = *prepared ? sign_write_one(path, std::move(**prepared), parts)
                                      : FileOutcome(prepared->error());
      if (auto ended = handle(index, path, std::move(outcome))) return std::move(*ended);
    }
    return finish();
  }

 private:
  std::uint64_t next_sira() const { return rows_.size() + 1; }

  // Records the file's outcome; an outcome that ends the run gives its result.
  std::optional<BatchOutcome> handle(std::uint64_t index, const std::filesystem::path& path,
                                     FileOutcome outcome) {
    if (auto* done = std::get_if<FileSigned>(&outcome)) {
      signed_file(index, path, *done);
      return std::nullopt;
    }
    if (std::holds_alternative<FileSkipped>(outcome)) {
      ++skipped_;
      rows_.push_back(row_skipped(next_sira(), path, config_.base.role_name));
      sink_->emit(
          events::FileSkipped{index, file_name(path), std::string(pipeline::kOutputExistsReason)});
      return std::nullopt;
    }
    return failed_file(index, path, std::get<BatchError>(outcome));
  }

  void signed_file(std::uint64_t index, const std::filesystem::path& path, const FileSigned& done) {
    ++ok_;
    tsa_failures_in_row_ = 0;
    audit_file(true, path, config_.cert.thumbprint, config_.base.role_name, done.level,
               std::nullopt);
    rows_.push_back(row_signed(next_sira(), path, config_.base.role_name, signer_view_, done));
    sink_->emit(
        events::FileSucceeded{index, utf8::lossy(done.output.native()), done.took_ms, done.level});
  }

  std::optional<BatchOutcome> failed_file(std::uint64_t index, const std::filesystem::path& path,
                                          BatchError code) {
    audit_file(false, path, config_.cert.thumbprint, config_.base.role_name,
               sign::level_text(config_.level), bulk::code(code));
    rows_.push_back(row_failed(next_sira(), file_name(path), path, config_.base.role_name, code));
    if (is_fatal(code)) return abort(code);
    ++failed_;
    copy_failed_file(path, config_.output, code, failures_);
    tsa_failures_in_row_ = code == BatchError::TsaHatasi ? tsa_failures_in_row_ + 1 : 0;
    sink_->emit(events::FileFailed{index, file_name(path), std::string(bulk::code(code)),
                                   std::string(reason_tr(code))});
    if (tsa_failures_in_row_ >= kTsaFailuresToAbort) {
      return abort(BatchError::TsaHatasi, kTsaAbortReason);
    }
    return std::nullopt;
  }

  void end_signer() {
    if (begun_) signer_->end();
    begun_ = false;
  }

  BatchOutcome outcome(std::optional<BatchError> aborted_code) {
    end_signer();
    write_hatali_reports(failures_);
    BatchOutcome out;
    out.report_path = write_report(config_.reports_dir, rows_);
    out.error_dirs = failures_.folders;
    out.ok = ok_;
    out.failed = failed_;
    out.skipped = skipped_;
    out.aborted_code = aborted_code;
    return out;
  }

  BatchOutcome finish() {
    BatchOutcome out = outcome(std::nullopt);
    sink_->emit(events::Finished{ok_, failed_, skipped_, whole_ms(Clock::now() - start_),
                                 out.report_path.has_value()});
    return out;
  }

  BatchOutcome abort(BatchError code, std::optional<std::string_view> reason = std::nullopt) {
    BatchOutcome out = outcome(code);
    sink_->emit(events::BatchAborted{std::string(bulk::code(code)),
                                     std::string(reason.value_or(reason_tr(code))),
                                     ok_ + failed_ + skipped_});
    return out;
  }

  const Clock::time_point start_ = Clock::now();
  BatchConfig config_;
  std::unique_ptr<batch_signer::BatchSigner> signer_;
  const CancelFlag& cancel_;
  events::SharedSink sink_;
  std::shared_ptr<PinGateReader> reader_;
  appearance::CertView signer_view_;
  bool begun_ = false;
  std::uint64_t ok_ = 0, failed_ = 0, skipped_ = 0;
  std::size_t tsa_failures_in_row_ = 0;
  std::vector<CsvRow> rows_;
  FailureRecords failures_;
  pipeline::ProtectedFiles protected_files_;
};

}  // namespace

BatchOutcome run_batch(BatchConfig config, SecretBuffer pin,
                       std::unique_ptr<batch_signer::BatchSigner> signer, const CancelFlag& cancel,
                       events::SharedSink sink, std::shared_ptr<PinGateReader> gate_reader) {
  Run run(std::move(config), std::move(signer), cancel, std::move(sink), std::move(gate_reader));
  return run.execute(std::move(pin));
}

}  // namespace kalvex::bulk::orchestrator
