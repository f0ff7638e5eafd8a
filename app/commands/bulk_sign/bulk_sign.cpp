/*
 * Admits one bulk signing run at a time, builds a BatchConfig from the request, the token and the
 * stored template, and hands it to run_batch with the PIN, a signer and an event sink. A failure
 * before the certificate gate returns a text; a stop by the gate is sent to the page as an event
 * and returned as a summary with its code. Results are registered as revealable as they become
 * known. The running flag, the cancel flag and the list of revealable paths outlive the call, so
 * they may be touched only after admission.
 */
#include "app/commands/bulk_sign/bulk_sign.hpp"

#include <chrono>

#include "app/bulk/run_batch.hpp"
#include "app/commands/audit/audit_event.hpp"
#include "app/commands/bulk_sign/worker_gate_reader.hpp"
#include "app/commands/sign/sign_steps.hpp"
#include "app/commands/token/token_error_tr.hpp"
#include "app/presign_gate/verdict_message.hpp"
#include "base/utf8.hpp"
#include "core/app_dirs/paths.hpp"
#include "core/batch_signer/cached_pin_relogin.hpp"
#include "core/batch_signer/persistent_session.hpp"
#include "core/bulk/revealable_paths.hpp"
#include "core/presign/tr_qualified_nes.hpp"
#include "core/templates/clock.hpp"
#include "core/templates/placement.hpp"
#include "core/templates/record_store.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::bulk {
namespace {

namespace fs = std::filesystem;
namespace orchestrator = kalvex::bulk::orchestrator;
namespace pipeline = kalvex::bulk::pipeline;
using presign::PresignVerdict;
using sign::TargetLevel;

constexpr log::Logger kLog{"kalvex_imza_devod::commands::bulk"};

constexpr std::string_view kRunInProgress =
    "Zaten bir toplu imzalama işlemi sürüyor. Lütfen tamamlanmasını bekleyin.";
constexpr std::string_view kCertificateMissing =
    "Seçilen sertifika token üzerinde bulunamadı. Cihazın takılı olduğundan emin olun.";
constexpr std::string_view kNoDataDir = "Uygulama veri dizini belirlenemedi";
constexpr std::string_view kOutRootOverlaps =
    "Çıktı klasörü kaynak klasörün kendisi ya da içinde olamaz. Başka bir klasör adı seçin.";

using Failure = std::unexpected<std::string>;

// Holds the single-run flag from admission until the call ends.
class RunAdmission {
 public:
  explicit RunAdmission(std::atomic<bool>& running) : running_(running) {
    bool expected = false;
    // Tests and sets the flag in one step, so of two calls arriving together only one is admitted.
    // The other finds true and leaves the flag as it is.
    admitted_ = running_.compare_exchange_strong(expected, true);
  }
  // A copy would clear the flag when destroyed, while the original still stands for a run in
  // progress.
  RunAdmission(const RunAdmission&) = delete;
  RunAdmission& operator=(const RunAdmission&) = delete;
  ~RunAdmission() {
    // A refused call must not clear the flag: it belongs to the run still going, and clearing it
    // would let another run start beside that one.
    if (admitted_) running_.exchange(false);
  }
  bool admitted() const { return admitted_; }

 private:
  std::atomic<bool>& running_;
  bool admitted_ = false;
};

// One path that is not plain and absolute refuses the whole batch, before any file is touched. An
// empty list passes.
std::expected<void, std::string> check_paths(const std::vector<fs::path>& paths) {
  for (const fs::path& path : paths) {
    if (!pipeline::is_plain_absolute(path)) {
      std::string text = "Geçersiz dosya yolu: ";
      text += utf8::lossy(path.native());
      return Failure(std::move(text));
    }
  }
  return {};
}

// The request's certificate among the token's (byte for byte), with the DER
// of every certificate listed.
struct Signer {
  pkcs11::CertInfo cert;
  std::vector<Bytes> token_certificates;
};

std::expected<Signer, std::string> find_signer(const worker::Pkcs11WorkerHandle& token,
                                               const std::string& thumbprint) {
  auto certs = token.list_certs();
  if (!certs) return Failure(std::string(token::token_error_tr(certs.error())));
  Signer signer;
  // Copies the DER values in a pass of its own. In one loop with the search, the certificates
  // listed after the match would be missing, and moving the match out first could leave its DER
  // empty.
  for (const auto& cert : *certs) signer.token_certificates.push_back(cert.der);
  for (auto& cert : *certs) {
    if (cert.thumbprint == thumbprint) {
      signer.cert = std::move(cert);
      return signer;
    }
  }
  return Failure(std::string(kCertificateMissing));
}

std::expected<pipeline::BasePlacement, std::string> base_placement(
    const fs::path& data_dir, const BulkSignArgs& args, const appearance::CertView& signer) {
  auto record = templates::template_store_in(data_dir).load(args.template_id);
  if (!record) return Failure(templates::display(record.error()));
  auto slot = templates::placement::resolve_my_placement(
      *record, templates::placement::ByRoleName{args.role_name}, signer,
      templates::now_offset_tr().local_date());
  if (!slot) return Failure(templates::placement::display(slot.error()));
  return pipeline::BasePlacement::from_slot_placement(*slot);
}

// The PIN state before the run, and whether to read it again between files:
// not for the middlewares known to report it reliably.
struct PinState {
  pin_gate::PinGate gate = pin_gate::PinGate::Ok;
  bool reread = true;
};

PinState pin_state(const worker::Pkcs11WorkerHandle& token, const std::string& thumbprint) {
  const auto reading = token.pin_flags(thumbprint);
  // A failed reading does not stop the run: the defaults give an Ok gate and ask for the state to
  // be read again between files.
  if (!reading) return {};
  using pkcs11::ModuleVendor;
  const ModuleVendor vendor = reading->vendor;
  const bool reliable = vendor == ModuleVendor::Etugra || vendor == ModuleVendor::Turktrust ||
                        vendor == ModuleVendor::Eguven || vendor == ModuleVendor::EgmSm;
  // The second member is reread, hence the negation: a vendor listed above gives false, any other
  // gives true.
  return {pin_gate::from_token_flags(reading->flags), !reliable};
}

std::expected<pipeline::OutputPlacement, std::string> output_placement(const BulkSignArgs& args) {
  auto placement = pipeline::resolve_output_placement(args.output_placement, args.file_paths,
                                                      templates::now_offset_tr());
  const auto* mirror = std::get_if<pipeline::MirroredRoot>(&placement);
  // Only a mirrored root has an output root to compare with its source. On an overlap the outputs
  // would land among the files they are made from.
  if (mirror && pipeline::out_root_overlaps_root(*mirror)) {
    return Failure(std::string(kOutRootOverlaps));
  }
  return placement;
}

std::string_view level_name(TargetLevel level) {
  switch (level) {
    case TargetLevel::Bb:
      return "Bb";
    case TargetLevel::Bt:
      return "Bt";
    case TargetLevel::Blt:
      return "Blt";
    case TargetLevel::Blta:
      return "Blta";
  }
  return "Bb";
}

// Picks what adds the timestamp and long-term data to each signature. The time source is the proxy
// unless the request names a direct one.
std::shared_ptr<orchestrator::LevelEnricher> level_enricher(TargetLevel level,
                                                            const BulkSignArgs& args,
                                                            const Signer& signer,
                                                            BulkSignServices& services) {
  // B-B needs neither a timestamp nor long-term data, so the run gets no enricher.
  if (level == TargetLevel::Bb) return nullptr;
  BulkTsaSource source = ProxyTsa{services.session_tokens};
  const auto& requested = args.timestamp_source;
  // The request may hold no source at all, so the optional is tested before its variant. No source
  // and a source other than DirectTsa both keep the proxy.
  if (const auto* direct = requested ? std::get_if<timestamp::DirectTsa>(&*requested) : nullptr) {
    DirectBulkTsa chosen{direct->url, std::nullopt};
    // The stored credential is looked up by the server's URL, and only when the request asks for
    // it; otherwise the credential stays empty.
    if (direct->use_stored_credential) chosen.credential = services.load_credential(direct->url);
    source = std::move(chosen);
  }
  // The third argument is true for B-LTA alone; B-T and B-LT both pass false.
  return std::make_shared<BackendLevelEnricher>(signer.token_certificates, std::move(source),
                                                level == TargetLevel::Blta, services.peers);
}

// The code goes into both the event and the summary, the reason into the event alone.
struct GateStop {
  std::string code;
  std::string reason;
};

// A stop when the gate blocks or needs a confirmation not given; a confirmed
// override is logged and audited and the run goes on.
// The gate's sentence for its verdict, or the fallback.
std::string gate_reason(const presign_gate::GateResult& reading, std::string_view fallback) {
  return std::string(presign_gate::verdict_message_tr(reading.verdict, reading.internet_reachable)
                         .value_or(fallback));
}

// A stop when the gate blocks or needs a confirmation not given; a confirmed
// override is logged and audited and the run goes on.
std::optional<GateStop> gate_decision(const presign_gate::GateResult& reading, bool confirmed,
                                      const std::string& thumbprint) {
  // Splits the readings into three groups: gate on with a Valid verdict passes, gate off or
  // revocation unavailable needs a confirmation, and any other verdict stops the run. When the
  // gate is off, its verdict plays no part in this.
  const bool unverifiable =
      !reading.disabled && reading.verdict == PresignVerdict::RevocationUnavailable;
  // The confirmation is not consulted here, so it cannot carry a certificate with a failing
  // verdict into the run.
  if (!reading.disabled && !unverifiable && reading.verdict != PresignVerdict::Valid) {
    return GateStop{"SERTIFIKA_GECERSIZ",
                    gate_reason(reading, reason_tr(kalvex::bulk::BatchError::SertifikaGecersiz))};
  }
  // What returns here is the gate switched on with a Valid verdict, which needs neither a
  // confirmation nor an audit entry.
  if (!reading.disabled && !unverifiable) return std::nullopt;
  // One flag of the request, confirm_revocation_unavailable, answers both cases; the two codes let
  // the page tell them apart when it asks the user.
  if (!confirmed) {
    if (reading.disabled) {
      return GateStop{"CERT_CONFIRM_REQUIRED_DISABLED",
                      "Uygulamada imza öncesi sertifika kontrolü kapalı; sertifikanız hiç "
                      "denetlenmedi."};
    }
    return GateStop{"CERT_CONFIRM_REQUIRED_UNVERIFIABLE",
                    gate_reason(reading, "Sertifikanın iptal durumu doğrulanamadı.")};
  }
  kLog.warn(
      "bulk: user CONFIRMED signing without certificate verification (bypassed={}, verdict={})",
      reading.disabled, presign::verdict_name(reading.verdict));
  // The entry is marked successful and carries the override's code in its error field, because it
  // records the user's choice and not a failed signature. It is written before any file is signed.
  commands::audit_event(audit::AuditAction::SignPdf, true,
                        reading.disabled ? "CERT_GATE_OVERRIDE_GATE_DISABLED"
                                         : "CERT_GATE_OVERRIDE_REVOCATION_UNAVAILABLE",
                        std::nullopt, thumbprint);
  return std::nullopt;
}

std::unique_ptr<batch_signer::BatchSigner> batch_signer_for(orchestrator::SignerMode mode,
                                                            const worker::Pkcs11WorkerHandle& token,
                                                            const pkcs11::CertInfo& cert) {
  // Any mode other than PersistentSession gets the signer that logs in again with the cached PIN.
  if (mode == orchestrator::SignerMode::PersistentSession) {
    return std::make_unique<batch_signer::PersistentSession>(token, cert);
  }
  return std::make_unique<batch_signer::CachedPinRelogin>(token, cert);
}

// The page's channel; every output sent becomes a path bulk_reveal may open.
std::shared_ptr<kalvex::bulk::events::EventSink> page_sink(BulkSignServices& services) {
  return std::make_shared<kalvex::bulk::events::FnSink>(
      [send = services.send](const kalvex::bulk::events::BatchEvent& event) {
        if (const auto* done = std::get_if<kalvex::bulk::events::FileSucceeded>(&event)) {
          // Registered before the event is sent: the page may ask to open the path as soon as it
          // receives it, and reveal refuses a path that is not yet listed.
          kalvex::bulk::revealable::add_output(fs::path(done->output));
        }
        send(event);
      });
}

BulkSignSummary summary_of(const orchestrator::BatchOutcome& outcome) {
  // Filled by position, so the order must follow the fields of BulkSignSummary. The three counts
  // share one type, and swapping two of them would still compile.
  BulkSignSummary summary{outcome.ok,   outcome.failed,      outcome.skipped,
                          std::nullopt, outcome.report_path, outcome.error_dirs};
  if (outcome.aborted_code) summary.aborted_code = std::string(code(*outcome.aborted_code));
  // The report and the error folders come with the outcome and not through a FileSucceeded event,
  // so page_sink has not registered them.
  if (outcome.report_path) kalvex::bulk::revealable::add(*outcome.report_path);
  for (const fs::path& dir : outcome.error_dirs) kalvex::bulk::revealable::add(dir);
  return summary;
}

BulkSignSummary gate_stopped(const GateStop& stop, BulkSignServices& services) {
  // run_batch is not called after a gate stop, so the abort event has to be sent from here. The
  // summary's counts stay 0 because no file was tried.
  services.send(kalvex::bulk::events::BatchAborted{stop.code, stop.reason, 0});
  BulkSignSummary summary;
  summary.aborted_code = stop.code;
  return summary;
}

std::int64_t unix_seconds(templates::TrDateTime now) {
  return std::chrono::duration_cast<std::chrono::seconds>(now.instant.time_since_epoch()).count();
}

}  // namespace

std::expected<BulkSignSummary, std::string> bulk_sign(BulkSignArgs args,
                                                      BulkSignServices& services) {
  // Moved out first, so the args passed to the helpers below no longer carry the PIN.
  SecretBuffer pin = std::move(args.pin);
  // A named local, so the flag stays set until the function ends and is released on each return
  // below, failures included.
  const RunAdmission admission(services.running);
  if (!admission.admitted()) return Failure(std::string(kRunInProgress));
  // This and the clearing of the cancel flag must follow admission. A refused second call would
  // otherwise disturb the list of results and drop a cancel request of the run still going.
  kalvex::bulk::revealable::begin_run();
  services.cancel.clear();
  if (auto paths = check_paths(args.file_paths); !paths) return Failure(std::move(paths.error()));
  if (auto in = sign::ensure_logged_in(services.logged_in()); !in) return Failure(in.error());

  auto token = services.token_worker.handle();
  if (!token) {
    return Failure(std::string(
        token::token_error_tr(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::WorkerUnavailable))));
  }
  auto signer = find_signer(*token, args.cert_thumbprint);
  if (!signer) return Failure(std::move(signer.error()));
  const auto view = appearance::CertView::from_dn(signer->cert.subject, signer->cert.issuer);
  const auto data_dir = app_dirs::app_data_dir();
  if (!data_dir) return Failure(std::string(kNoDataDir));
  auto base = base_placement(*data_dir, args, view);
  if (!base) return Failure(std::move(base.error()));
  const PinState pins = pin_state(*token, signer->cert.thumbprint);
  // Needs args.file_paths, so it must run before they are moved into the config.
  auto output = output_placement(args);
  if (!output) return Failure(std::move(output.error()));
  auto level = sign::requested_level(args.level);
  if (!level) return Failure(std::move(level.error()));
  kLog.info("toplu imza hedef seviye: istenen={} -> {}", args.level.value_or("(yok)"),
            level_name(*level));

  orchestrator::BatchConfig config;
  config.paths = std::move(args.file_paths);
  config.base = std::move(*base);
  // Copied, not moved: the gate, the legal-note test, the gate reader and the signer all still use
  // signer->cert below.
  config.cert = signer->cert;
  config.reports_dir = *data_dir / "reports";
  config.output = std::move(*output);
  config.enricher = level_enricher(*level, args, *signer, services);
  config.mode = services.signer_mode;
  config.confirm_final_try = args.confirm_final_try;
  config.overwrite = args.overwrite_policy;
  config.level = *level;
  config.gate = pins.gate;

  // The gate comes after the other checks, so the user is not asked to confirm, and no override is
  // audited, for a request that a missing template or a bad level would have refused anyway.
  const presign_gate::GateResult reading = services.gate(
      signer->cert.der, signer->token_certificates, unix_seconds(templates::now_offset_tr()));
  if (auto stop =
          gate_decision(reading, args.confirm_revocation_unavailable, signer->cert.thumbprint)) {
    return gate_stopped(*stop, services);
  }
  // The note needs a gate that ran, a Valid verdict and a qualified certificate. A run that goes
  // on by confirmation alone therefore signs without it.
  const bool note_allowed = !reading.disabled && reading.verdict == PresignVerdict::Valid &&
                            presign::is_tr_qualified_nes(signer->cert.der);
  // Only ever switches the note off; a template that leaves it out is not changed.
  if (!note_allowed) config.base.appearance.show_legal_note = false;

  std::shared_ptr<orchestrator::PinGateReader> reader;
  // A null reader stands for a vendor whose PIN state needs no second reading between files.
  if (pins.reread) reader = std::make_shared<WorkerGateReader>(*token, signer->cert.thumbprint);
  auto outcome =
      orchestrator::run_batch(std::move(config), std::move(pin),
                              batch_signer_for(services.signer_mode, *token, signer->cert),
                              services.cancel, page_sink(services), std::move(reader));
  return summary_of(outcome);
}

}  // namespace kalvex::commands::bulk
