#include "app/bulk/run_batch.hpp"

#include <chrono>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "app/bulk/file_records.hpp"
#include "app/bulk/output_syncer.hpp"
#include "app/bulk/preparation_window.hpp"
#include "app/bulk/sign_write_one.hpp"
#include "base/utf8.hpp"
#include "core/bulk/failure_copies.hpp"
#include "core/bulk/naming.hpp"
#include "core/bulk/report.hpp"
#include "platform/log/log.hpp"

namespace kalvex::bulk::orchestrator {
namespace {

namespace sign = commands::sign;
using Clock = std::chrono::steady_clock;
using pin_gate::PinGate;

constexpr log::Logger kLog{"kalvex_imza_devod::bulk::orchestrator"};

constexpr std::size_t kTsaFailuresToAbort = 3;
// Signed files whose outputs may wait for the disk at once.
constexpr std::size_t kMostUnreported = 16;
constexpr std::size_t kAnyUnreported = std::numeric_limits<std::size_t>::max();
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

// What a file's report is: signed (and on disk), skipped or failed.
using Reported = std::variant<FileSigned, FileSkipped, BatchError>;

// A file whose outcome the run has not reported yet. Files are reported in
// their order, each signed one once its output is on disk, each just after
// its own file_started, which follows the outcome of the file before it.
struct Unreported {
  std::uint64_t index = 0;
  bool started_sent = false;
  std::optional<Reported> outcome;             // known, or
  std::shared_future<IoResult<void>> on_disk;  // the signed file's output on its way
  std::optional<FileSigned> signed_file;

  bool known() const {
    return outcome || (on_disk.valid() &&
                       on_disk.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
  }
};

// Whether the output thread may report an outcome: never one that may end
// the run, which the run's own thread acts on.
bool reportable_by_writer(const Reported& outcome) {
  const auto* code = std::get_if<BatchError>(&outcome);
  return code == nullptr || (!is_fatal(*code) && *code != BatchError::TsaHatasi);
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
      {
        const std::lock_guard lock(reporting_);
        unreported_.emplace_back().index = index;
      }
      if (auto ended = report(kAnyUnreported)) return std::move(*ended);
      FileOutcome outcome = *prepared
                                ? sign_write_one(config_.paths[index], std::move(**prepared), parts)
                                : FileOutcome(prepared->error());
      if (auto ended = queue(std::move(outcome))) return std::move(*ended);
    }
    return finish();
  }

 private:
  // A signed file waits for its output while the token signs the next; any
  // other outcome is reported at once, after every file before it, so that
  // one that ends the run does so before another file is signed.
  std::optional<BatchOutcome> queue(FileOutcome outcome) {
    auto* written = std::get_if<FileWritten>(&outcome);
    {
      const std::lock_guard lock(reporting_);
      Unreported& last = unreported_.back();
      if (written != nullptr) {
        last.on_disk = syncer_.add(std::move(written->output));
        last.signed_file = std::move(written->signed_file);
      } else if (std::holds_alternative<FileSkipped>(outcome)) {
        last.outcome = FileSkipped{};
      } else {
        last.outcome = std::get<BatchError>(outcome);
      }
    }
    return report(written != nullptr ? kMostUnreported : 0);
  }

  // Reports every file whose outcome is known, waiting for the oldest output
  // while more than `keep` files are left. Waits without holding the lock,
  // for the output thread reports what it puts on disk meanwhile.
  std::optional<BatchOutcome> report(std::size_t keep) {
    for (;;) {
      std::shared_future<IoResult<void>> oldest;
      {
        const std::lock_guard lock(reporting_);
        if (auto ended = report_known(true)) return ended;
        if (unreported_.size() <= keep) return std::nullopt;
        oldest = unreported_.front().on_disk;
      }
      if (!oldest.valid()) return std::nullopt;
      oldest.wait();
    }
  }

  // The output thread's turn, once outputs are on disk: their files are
  // reported while the token signs, and the next file's file_started follows.
  void report_written() {
    const std::lock_guard lock(reporting_);
    (void)report_known(false);
  }

  // Reports the known outcomes in order; with `may_end` false it stops at
  // one that might end the run. Runs with `reporting_` held.
  std::optional<BatchOutcome> report_known(bool may_end) {
    while (!unreported_.empty()) {
      Unreported& next = unreported_.front();
      const std::filesystem::path& path = config_.paths[next.index];
      if (!next.started_sent) {
        sink_->emit(events::FileStarted{next.index, config_.paths.size(), file_name(path)});
        next.started_sent = true;
      }
      if (!next.known()) return std::nullopt;
      if (!next.outcome) next.outcome = settle(next);
      if (!may_end && !reportable_by_writer(*next.outcome)) return std::nullopt;
      const std::uint64_t index = next.index;
      Reported outcome = std::move(*next.outcome);
      unreported_.pop_front();
      if (auto ended = handle(index, path, std::move(outcome))) {
        unreported_.clear();  // signed ahead, but never on disk: the run ends before them
        return ended;
      }
    }
    return std::nullopt;
  }

  // A signed file's outcome once its output is on disk, or why it is not.
  Reported settle(const Unreported& file) {
    const IoResult<void>& on_disk = file.on_disk.get();
    if (!on_disk) {
      kLog.warn("bulk: {} yazılamadı: {}", file_name(config_.paths[file.index]),
                display(on_disk.error()));
      return from_write_error(on_disk.error());
    }
    return *file.signed_file;
  }

  std::uint64_t next_sira() const { return rows_.size() + 1; }

  // Records the file's outcome; an outcome that ends the run gives its result.
  std::optional<BatchOutcome> handle(std::uint64_t index, const std::filesystem::path& path,
                                     Reported outcome) {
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
    if (auto ended = report(0)) return std::move(*ended);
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
  std::mutex reporting_;  // the reports' state below and above, and the sink's order
  std::deque<Unreported> unreported_;
  OutputSyncer syncer_{[this] { report_written(); }};  // last: its thread ends first
};

}  // namespace

BatchOutcome run_batch(BatchConfig config, SecretBuffer pin,
                       std::unique_ptr<batch_signer::BatchSigner> signer, const CancelFlag& cancel,
                       events::SharedSink sink, std::shared_ptr<PinGateReader> gate_reader) {
  Run run(std::move(config), std::move(signer), cancel, std::move(sink), std::move(gate_reader));
  return run.execute(std::move(pin));
}

}  // namespace kalvex::bulk::orchestrator
