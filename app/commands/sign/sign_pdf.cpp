/*
 * Runs one signing attempt from the session check up to the token's signature, then hands over to
 * finish_signature. The stages in run share one Attempt, which they fill as they go: the level,
 * the source, the certificate and its pool, the signing time and the override mark. A stage that
 * may stop the run returns an Exit, and an empty one means go on. Outcomes that need the user's
 * consent end the run as well; the caller starts again with the matching confirm flag set, and
 * nothing is resumed. Slow token queries run beside the document work, but their answers are
 * looked at in a fixed order, which decides which error the user sees.
 */
#include "app/commands/sign/sign_pdf.hpp"

#include <fmt/format.h>

#include "app/commands/audit/audit_event.hpp"
#include "app/commands/sign/attempt.hpp"
#include "app/commands/sign/logos.hpp"
#include "app/commands/sign/pdf_file.hpp"
#include "app/commands/sign/sign_steps.hpp"
#include "app/commands/sign/title_scan_ahead.hpp"
#include "app/commands/sign/token_answer_ahead.hpp"
#include "app/commands/token/token_error_tr.hpp"
#include "app/presign_gate/verdict_message.hpp"
#include "app/telemetry/client.hpp"
#include "core/appearance/cert_view.hpp"
#include "core/override_stats/recent_overrides.hpp"
#include "core/pades/picture.hpp"
#include "core/presign/tr_qualified_nes.hpp"
#include "core/templates/clock.hpp"
#include "platform/crypto/digest.hpp"
#include "platform/log/log.hpp"

namespace kalvex::commands::sign {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::sign"};

// Bits of the PKCS#11 token flags, tested as masks because several can be set together: 0x30000
// means both a low count and a final try.
constexpr std::uint64_t kPinCountLow = 0x10000;
constexpr std::uint64_t kPinFinalTry = 0x20000;
constexpr std::uint64_t kPinLocked = 0x40000;
constexpr std::uint64_t kErrorState = 0x1000000;

using Result = std::expected<SignPdfOutcome, std::string>;
// A stage's end: the command's result, or none to go on.
using Exit = std::optional<Result>;

using presign::PresignVerdict;

// The result is also the tail of the audit codes, as in CERT_GATE_BLOCK_EXPIRED, so changing a
// word here changes what is recorded. Valid is listed for completeness: certificate_gate has
// returned or chosen GATE_DISABLED before it could ask for that one.
std::string_view verdict_code(PresignVerdict verdict) {
  switch (verdict) {
    case PresignVerdict::Expired:
      return "EXPIRED";
    case PresignVerdict::NotYetValid:
      return "NOT_YET_VALID";
    case PresignVerdict::Revoked:
      return "REVOKED";
    case PresignVerdict::Untrusted:
      return "UNTRUSTED";
    case PresignVerdict::Malformed:
      return "MALFORMED";
    case PresignVerdict::Valid:
    case PresignVerdict::RevocationUnavailable:
      break;
  }
  return "UNVERIFIABLE";
}

// The gate's sentence for its verdict, or `fallback` where it words none.
std::string verdict_message(const presign_gate::GateResult& gate, std::string_view fallback) {
  return std::string(
      presign_gate::verdict_message_tr(gate.verdict, gate.internet_reachable).value_or(fallback));
}

// Steps 6 to 8: the chosen certificate among the token's, and the pool.
std::expected<void, std::string> find_certificate(
    Attempt& a, pkcs11::Result<std::vector<pkcs11::CertInfo>> certs) {
  if (!certs) return std::unexpected(std::string(token::token_error_tr(certs.error())));
  // The whole pool is filled before the search, because the match below is moved out of the list
  // and its DER could no longer be copied. The pool therefore holds the chosen certificate too. If
  // two entries share a thumbprint, the first is taken.
  for (const auto& cert : *certs) a.pool.push_back(cert.der);
  for (auto& cert : *certs) {
    if (cert.thumbprint == a.request.cert_thumbprint) {
      a.certificate = std::move(cert);
      return {};
    }
  }
  return std::unexpected(
      "Seçilen sertifika token üzerinde bulunamadı. Cihazın takılı olduğundan emin olun.");
}

// Steps 10 and 11: the certificate gate and the user's confirmation.
Exit certificate_gate(Attempt& a, presign_gate::GateResult& reading) {
  a.progress(SignStep::CertRevocationCheck);
  const auto unix_now =
      std::chrono::duration_cast<std::chrono::seconds>(a.signing_time.instant.time_since_epoch())
          .count();
  // The reading is handed back through the parameter on every path, since resolve_appearance needs
  // it after a pass as well as after an override.
  reading = a.services.gate(a.certificate.der, a.pool, unix_now);
  if (!reading.disabled && reading.verdict == PresignVerdict::Valid) return std::nullopt;
  // Only a missing answer can be confirmed by the user, not a bad one: Expired or Revoked stops
  // the run even with the confirm flag set. A disabled gate counts as no answer whatever its
  // verdict field holds, so disabled is tested first here and in the code below.
  const bool confirmable =
      reading.disabled || reading.verdict == PresignVerdict::RevocationUnavailable;
  const std::string code(reading.disabled ? "GATE_DISABLED" : verdict_code(reading.verdict));
  if (!confirmable) {
    a.audit(fmt::format("CERT_GATE_BLOCK_{}", code), false, std::nullopt);
    telemetry::report_error("presign_gate", code);
    return Result(CertInvalid{code, verdict_message(reading, "Sertifika doğrulanamadı.")});
  }
  if (a.request.confirm_revocation_unavailable) {
    kLog.warn(fmt::format(
        "presign gate: user CONFIRMED signing without verification ({}) — chain/revocation NOT "
        "established for this signature",
        code));
    a.audit(fmt::format("CERT_GATE_OVERRIDE_{}", code), true, std::nullopt);
    a.progress(reading.disabled ? SignStep::CertRevocationSkipped
                                : SignStep::CertRevocationPartial);
    // Read again in refuse_untimestamped, where it selects the stricter refusal if the timestamp
    // is missing too.
    a.overridden = true;
    return std::nullopt;
  }
  const std::string message =
      reading.disabled
          ? "E-imzanızın geçerliliği (sertifika zinciri ve iptal durumu) şu an doğrulanamıyor."
          : verdict_message(reading, "Sertifikanın iptal durumu doğrulanamadı.");
  a.audit(fmt::format("CERT_GATE_CONFIRM_REQUIRED_{}", code), false, std::nullopt);
  telemetry::report_error("presign_gate", code);
  // The count goes back with the question; the warning starts at three, so a count of 2 stays
  // quiet.
  const std::uint32_t count = override_stats::recent_override_count();
  if (count > 2) {
    kLog.warn(fmt::format(
        "presign gate: {} override in the last {} days — a chronic block (corporate proxy / "
        "ESHS outage) is likely; fail-closed has effectively become fail-open for this install",
        count, 7));
  }
  return Result(RevocationUnavailableConfirmRequired{code, message, count});
}

// Step 12: the drawing, with the legal note only for a verified Turkish
// qualified certificate.
appearance::ResolvedAppearance resolve_appearance(const Attempt& a,
                                                  const presign_gate::GateResult& gate) {
  const auto view = appearance::CertView::from_dn(a.certificate.subject, a.certificate.issuer);
  auto resolved = resolve_with_pictures(a.request.appearance, view,
                                        {a.signing_time.instant, a.signing_time.offset});
  // All three conditions are needed, so a signature made through an override does not carry the
  // note even if the certificate is a qualified one. The rest of the drawing stays as resolved.
  const bool note_allowed = !gate.disabled && gate.verdict == PresignVerdict::Valid &&
                            presign::is_tr_qualified_nes(a.certificate.der);
  if (!note_allowed) resolved.legal_note.reset();
  // Full turns are dropped: 360 gives 0 and is not flagged, 450 gives 90 and is recorded as
  // ROTATED_PAGE_VISIBLE_90. The flag is only a record and does not stop the signature.
  const std::uint32_t rotation = a.request.field.page_geom.rotate % 360;
  if (resolved.is_visible() && rotation != 0) {
    kLog.warn(fmt::format("visible signature on /Rotate {} page — recording audit flag", rotation));
    a.audit(fmt::format("ROTATED_PAGE_VISIBLE_{}", rotation), true, "B-B");
  }
  return resolved;
}

// Step 13: the token's PIN state before anything is signed.
Exit pin_precheck(const Attempt& a, const pkcs11::Result<worker::PinFlagsReading>& reading) {
  // An unreadable state might hide a final try, so it asks for the same confirmation. The second
  // value is false here and true below, which separates "could not be read" from "the token
  // reported a final try".
  if (!reading) {
    kLog.warn(fmt::format("PIN lockout pre-check unavailable (token flags unreadable): {}",
                          pkcs11::display(reading.error())));
    a.audit("PIN_LOCKOUT_PRECHECK_UNAVAILABLE", false, std::nullopt, Attempt::Carries::Certificate);
    if (!a.request.confirm_final_try) return Result(FinalTryConfirmRequired{false, false});
    return std::nullopt;
  }
  const std::uint64_t flags = reading->flags;
  // Tested before the final-try bit, so that no confirmation can lead to a login on a locked
  // token. A low count alone, 0x10000, passes without a question.
  if (flags & (kPinLocked | kErrorState)) {
    a.audit("TOKEN_LOCKED", false, std::nullopt, Attempt::Carries::Certificate);
    return Result(TokenLocked{});
  }
  if ((flags & kPinFinalTry) && !a.request.confirm_final_try) {
    a.audit("FINAL_TRY_CONFIRM_REQUIRED", false, std::nullopt, Attempt::Carries::Certificate);
    return Result(FinalTryConfirmRequired{(flags & kPinCountLow) != 0, true});
  }
  return std::nullopt;
}

// Step 16.2: a refused PIN, told apart by the token's state after it.
Result refused_pin(const Attempt& a, const worker::Pkcs11WorkerHandle& token) {
  // Both endings of a refused PIN are recorded under the LoginFailed action and not the default
  // one.
  const auto login_failed = [&a](std::string_view code) {
    a.audit(code, false, std::nullopt, Attempt::Carries::Certificate,
            audit::AuditAction::LoginFailed);
  };
  // The state is read anew because the refused login may itself have used up a try; the reading
  // from pin_precheck is out of date by now.
  const auto reading = token.pin_flags(a.certificate.thumbprint);
  // An unreadable state counts as no flags, which reports a wrong PIN without any statement about
  // the tries left.
  const std::uint64_t flags = reading ? reading->flags : 0;
  if (flags & (kPinLocked | kErrorState)) {
    login_failed("TOKEN_LOCKED");
    return TokenLocked{};
  }
  login_failed("PIN_INCORRECT");
  const bool final_try = (flags & kPinFinalTry) != 0;
  // The flags hold no exact number of tries, so the value 1 is given only when the final-try bit
  // proves it. With 0x30000 the result is {1, true, true}, with 0x10000 it is {none, false, true}.
  return PinIncorrect{final_try ? std::optional<std::uint8_t>(1) : std::nullopt, final_try,
                      (flags & kPinCountLow) != 0};
}

// The order of the stages is part of the contract: everything that can refuse without the PIN
// comes before the token's sign call, so a run that stops early does not use up a PIN try.
Result run(Attempt& a) {
  a.progress(SignStep::DocumentCheck);
  if (auto in = ensure_logged_in(a.services.logged_in()); !in) {
    return std::unexpected(in.error());
  }
  auto level = requested_level(a.request.level);
  if (!level) return std::unexpected(level.error());
  a.level = *level;
  // The listing (a child process per module) runs while the source is read
  // and checked; its answer is looked at only once the document passed.
  auto token = a.services.token_worker.handle();
  std::optional<TokenAnswerAhead<std::vector<pkcs11::CertInfo>>> listing;
  if (token) listing.emplace([token = *token] { return token.list_certs(); });
  // One pass over the source, hashed as it is read: its hash state both
  // answers the document check and starts the byte-range digest.
  crypto::Hasher source_hash(crypto::DigestAlgorithm::Sha256);
  // The hasher is fed during the read, so it stands exactly at the end of the source when this
  // returns. A copy is finished for the check below, because the running state is still needed by
  // prepare_for_sign.
  auto source = open_source_pdf(a.source, source_hash);
  if (!source) return std::unexpected(source.error());
  const ByteView pdf = a.source_pdf.emplace(std::move(*source)).bytes();
  if (auto same = verify_document_unchanged(source_hash.copy().finish(), a.request.expected_sha256);
      !same) {
    a.audit("DOCUMENT_CHANGED", false, std::nullopt, Attempt::Carries::Role);
    return std::unexpected(same.error());
  }

  // The scan works on a view into the source's bytes, so those must not be released before
  // titles.result() has been taken.
  TitleScanAhead titles(pdf);

  // A missing worker is reported only now, so that a changed document is named first. Past this
  // check listing is known to hold a value, as both depend on the same token.
  if (!token) {
    return std::unexpected(std::string(
        token::token_error_tr(pkcs11::PkcsError::of(pkcs11::PkcsErrorKind::WorkerUnavailable))));
  }
  // The picture's canvas depends on the field and the border alone; it is
  // drawn while the listing still runs.
  auto canvas = pades::blank_canvas_for(a.request.field, a.request.appearance.border);
  if (auto found = find_certificate(a, listing->get()); !found) {
    return std::unexpected(found.error());
  }
  // Taken once and then used by the gate, the drawing and the signed revision, so all three speak
  // of the same moment.
  a.signing_time = {
      std::chrono::time_point_cast<std::chrono::microseconds>(templates::now_offset_tr().instant),
      templates::kTrOffset};
  presign_gate::GateResult gate;
  if (Exit exit = certificate_gate(a, gate)) return std::move(*exit);
  const auto resolved = resolve_appearance(a, gate);
  // The PIN state is read while the revision is prepared; a check that stops
  // the signature drops the prepared revision unlooked at.
  TokenAnswerAhead<worker::PinFlagsReading> pin_state(
      [token = *token, thumbprint = a.certificate.thumbprint] {
        return token.pin_flags(thumbprint);
      });
  // The result is kept unchecked until the PIN state has been judged; a locked token is thus
  // reported ahead of a preparation error.
  auto tbs = prepare_for_sign(pdf, std::move(source_hash), titles.result(), std::move(canvas),
                              a.request.field, resolved, a.certificate.der, {}, a.signing_time,
                              a.wants_timestamp());
  if (Exit exit = pin_precheck(a, pin_state.get())) return std::move(*exit);
  if (!tbs) return std::unexpected(pades_error_tr(tbs.error()));
  // The output takes the source from its file; only the long-term step
  // needs its bytes again.
  if (a.level < TargetLevel::Blt) a.source_pdf->release_bytes();

  a.progress(SignStep::PinAndSign);
  auto signature = token->sign(a.certificate, tbs->hash, std::move(a.request.pin));
  // A refused login is split off first because it is the user's to correct: it becomes an outcome
  // the page can act on, while other failures go to telemetry and end as an error text.
  if (!signature && signature.error().kind == pkcs11::PkcsErrorKind::LoginFailed) {
    return refused_pin(a, *token);
  }
  if (!signature) {
    const std::string english = pkcs11::display(signature.error());
    kLog.error(fmt::format("sign_pdf failed: {}", english));
    telemetry::report_error("sign_pdf", english);
    a.audit("SIGN_FAILED", false, "B-B");
    return std::unexpected(std::string(token::token_error_tr(signature.error())));
  }
  return finish_signature(a, std::move(*tbs), std::move(*signature));
}

}  // namespace

// Carries decides which identifying data the entry holds: Role leaves out the thumbprint, as
// needed before a certificate is chosen, and Certificate leaves out the role name. Any other value
// records both, the role only if the field has one.
void Attempt::audit(std::optional<std::string_view> code, bool success,
                    std::optional<std::string_view> level, Carries carries,
                    audit::AuditAction action) const {
  std::optional<std::string_view> thumbprint;
  if (carries != Carries::Role) thumbprint = certificate.thumbprint;
  std::optional<std::string_view> role;
  if (carries != Carries::Certificate && request.field.role_name) role = *request.field.role_name;
  commands::audit_event(action, success, code, source, thumbprint, level, role);
}

void Attempt::progress(SignStep step) const {
  // Calling an empty std::function throws, so a caller without a progress channel is served by
  // this test.
  if (services.progress) services.progress(step);
}

std::expected<SignPdfOutcome, std::string> sign_pdf(SignPdfRequest request,
                                                    SignServices& services) {
  Attempt attempt(request, services);
  auto result = run(attempt);
  // Sits after the single call to run, so it covers each of that function's many returns,
  // including those before the PIN was handed to the token.
  request.pin.clear();
  return result;
}

}  // namespace kalvex::commands::sign
