/*
 * Completes a signature once the token has produced its value, and decides whether the result may
 * be written at all. finish_signature fetches the timestamp token, builds the container, and then
 * reads the level actually reached instead of assuming the requested one. A wanted timestamp that
 * is absent ends the run before the save dialog, while a failure in the later long-term step only
 * lowers the level and still saves. The Degrade value carries that reason from the step that
 * noticed it to the refusal text, the audit entry and the outcome. The Attempt is shared by all
 * stages and supplies the request, the services, the certificate pool and the source file.
 */
#include <fmt/format.h>

#include <cctype>

#include "app/commands/sign/attempt.hpp"
#include "app/commands/sign/pdf_file.hpp"
#include "app/commands/sign/sign_steps.hpp"
#include "app/revocation_proxy/http_revocation_fetcher.hpp"
#include "app/tsa_config/url_rule.hpp"
#include "app/tsa_credential/credential.hpp"
#include "app/tsa_direct/direct_exchange.hpp"
#include "app/tsa_proxy/prefetched_tsr.hpp"
#include "base/atomic_write.hpp"
#include "base/file.hpp"
#include "core/pades/chain_build.hpp"
#include "core/pades/level.hpp"
#include "core/pades/lta.hpp"
#include "core/verify/roots/builtin.hpp"
#include "platform/log/log.hpp"
#include "platform/runtime/tasks.hpp"

// From the token's signature to the saved file: the signature timestamp,
// the container, the fail-closed rule, the long-term data and saving.
namespace kalvex::commands::sign {
namespace {

constexpr log::Logger kLog{"kalvex_imza_devod::commands::sign"};

using Result = std::expected<SignPdfOutcome, std::string>;

// Why a run ended below what was asked: the code goes to the audit entry and the log, the message
// to the user. Its presence alone does not mean failure, since save also accepts one and reports
// success with it.
struct Degrade {
  std::string code;
  std::string message;
};

// A. The signature timestamp over the signature value, or why there is none.
TsrFetch fetch_signature_timestamp(const Attempt& a, ByteView signature) {
  const auto& source = a.request.timestamp_source;
  // The pointer is null both when the request names no source and when it names one that is not
  // direct; both cases go on to the proxy below.
  if (const auto* direct = source ? std::get_if<timestamp::DirectTsa>(&*source) : nullptr) {
    std::optional<tsa_credential::TsaCredential> credential;
    if (direct->use_stored_credential) {
      auto stored = tsa_credential::load_credential(direct->url);
      // With no credential the request is still sent, so a server that needs one answers with its
      // own error, which is then the failure reported.
      if (stored) credential = std::move(*stored);  // a failed read sends none
    }
    auto fetched = tsa_direct::fetch_direct_tsr(direct->url, signature, credential);
    if (!fetched) return std::unexpected(TsFetchFailure::from_direct(std::move(fetched.error())));
    return std::move(*fetched);
  }
  const auto token = a.services.access_token();
  if (!token) return std::unexpected(TsFetchFailure{"TSA_UNAUTHORIZED", "Oturum doğrulanamadı."});
  auto fetched = a.services.fetch_proxy_tsr(a.services.service, *token, signature);
  // Only this code leads to a refresh, because a new access token cannot cure any other failure.
  // The second answer replaces the first, whatever it is, and there is no loop. If the refresh
  // gives no token, the first failure stands.
  if (!fetched && fetched.error().code == "TSA_UNAUTHORIZED") {
    if (const auto fresh = a.services.refresh_access_token()) {
      kLog.info("B-T proxy: access token expired — refreshed, retrying once");
      fetched = a.services.fetch_proxy_tsr(a.services.service, *fresh, signature);
    }
  }
  if (!fetched) {
    kLog.warn(fmt::format(
        "B-T timestamp proxy failed: code={} (fail-closed gate below decides abort vs. save; never "
        "a silent B-B)",
        fetched.error().code));
  }
  return fetched;
}

std::string upper(std::string text) {
  // std::toupper is undefined for negative values other than EOF, and a plain char may be
  // negative, hence the cast to unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Picks the most specific reason available. Overflow comes first because refuse_untimestamped
// compares its code to word a different message; next comes the fetch failure, which knows more
// than the container builder; last is the builder's own diagnostic in capitals, so "ab_c" would be
// recorded as "AB_C".
std::optional<Degrade> degrade_of(const std::optional<pades::level::DegradeReason>& reason,
                                  const std::optional<TsFetchFailure>& failure) {
  using pades::level::DegradeReason;
  if (!reason) return std::nullopt;
  if (*reason == DegradeReason::ContentsOverflow) {
    return Degrade{"BT_CONTENTS_OVERFLOW", "Zaman damgası imza alanına sığmadı."};
  }
  if (failure) return Degrade{failure->code, failure->message_tr};
  return Degrade{upper(pades::level::diagnostic(*reason)), "Zaman damgası eklenemedi."};
}

// C. A timestamped level whose timestamp did not land is never saved.
Result refuse_untimestamped(const Attempt& a, const std::optional<Degrade>& degrade,
                            std::string_view achieved) {
  // The degrade can be empty here, since degrade_of returns none when the builder gave no reason,
  // so the text and the logged code each have a fallback.
  const std::string cause = degrade ? degrade->message : "Zaman damgası alınamadı.";
  // An overridden certificate gate is tested first: such a signature has neither an established
  // revocation status nor a proven time, and it gets its own audit code and wording.
  if (a.overridden) {
    a.audit("UNVERIFIED_STRICT_TIMESTAMP_ABORT", false, achieved);
    kLog.warn(
        "strict-timestamp abort: signature was made without certificate verification AND the "
        "timestamp could not be obtained — refusing to save the weak result");
    return std::unexpected(fmt::format(
        "İmza kaydedilmedi. Sertifikanızın iptal durumu doğrulanamadığı için bu imzada zaman "
        "damgası zorunlu, ancak zaman damgası da alınamadı ({}) İkisi birden eksik olduğunda "
        "imzanızın hangi tarihte atıldığı sonradan kanıtlanamaz. Bağlantınızı kontrol edip tekrar "
        "deneyin; zaman damgası olmadan devam etmek isterseniz imza seviyesini \"Yalnız imza\" "
        "seçin.",
        cause));
  }
  a.audit("TIMESTAMP_REQUIRED_ABORT", false, achieved);
  kLog.warn(
      "timestamp fail-closed: a timestamped level was requested but the timestamp did not land — "
      "refusing to save",
      {{"code", degrade ? degrade->code : std::string("UNKNOWN")}});
  // The other refusal below advises trying again; this one must not, as its text tells the user
  // that a retry changes nothing.
  if (degrade && degrade->code == "BT_CONTENTS_OVERFLOW") {
    return std::unexpected(
        "İmza kaydedilmedi. Zaman damgası, imza için ayrılan alana sığmadı. Kaynak belgeniz "
        "değişmedi. Bu durumda tekrar denemek sonucu değiştirmez. Lütfen destek ekibiyle "
        "iletişime geçin.");
  }
  return std::unexpected(fmt::format(
      "İmza kaydedilmedi. Seçtiğiniz zaman damgalı imza için zaman damgası alınamadı: {} Belge "
      "zaman damgasız olarak da kaydedilmedi, çünkü zaman damgalı imzaladığınızı sanmanızı "
      "istemeyiz. Kaynak belgeniz değişmedi. Bağlantınızı kontrol edip tekrar deneyebilirsiniz. "
      "Zaman damgası olmadan devam etmek isterseniz imza seviyesini \"Yalnız imza\" seçin; bu "
      "durumda imzanızın hangi tarihte atıldığı sonradan kanıtlanamaz.",
      cause));
}

// D.2. Where the archive timestamp of a B-LTA run comes from.
ArchiveChoice archive_choice(const Attempt& a) {
  // Sources are tried in order: a valid archive URL of its own, the direct server of the signature
  // timestamp, then the service's proxy. An archive URL that fails the check is passed over, not
  // reported, so a request with a bad URL and a direct source uses the direct server.
  if (a.level != TargetLevel::Blta) return timestamp::NoArchive{};
  const auto& url = a.request.archive_tsa_url;
  const auto& source = a.request.timestamp_source;
  if (url && tsa_config::is_valid_tsa_url(*url)) return timestamp::direct_archive(*url, source);
  if (const auto* direct = source ? std::get_if<timestamp::DirectTsa>(&*source) : nullptr) {
    return timestamp::direct_archive(direct->url, source);
  }
  auto token = a.services.access_token();
  // Without a token from the session or from a refresh the answer is NoArchive, which
  // finish_signature turns into a B-LT result with ARCHIVE_TS_SKIPPED, not into a failed run.
  if (!token) token = a.services.refresh_access_token();
  if (!token) return timestamp::NoArchive{};
  return timestamp::ProxyArchive{a.services.service, std::move(*token)};
}

// D.3. The long-term revisions, on a blocking task; the error is the text
// the step failed with.
runtime::TaskResult<std::expected<Bytes, std::string>> long_term_step(const Attempt& a,
                                                                      const Bytes& signed_pdf,
                                                                      ArchiveChoice choice) {
  // The pool is copied so that the built-in roots are added for this chain only and do not join
  // the token's certificates in the attempt.
  std::vector<Bytes> pool = a.pool;
  for (Bytes& root : verify::roots::all_trusted_root_ders()) pool.push_back(std::move(root));
  auto chain = pades::chain_build::build_signer_chain(a.certificate.der, pool);
  // The task gets copies: a task the pool runs late must not reach into
  // this attempt.
  return runtime::run_blocking(
      [pdf = signed_pdf, chain = std::move(chain),
       choice = std::move(choice)]() mutable -> std::expected<Bytes, std::string> {
        // The fetcher and the client are created inside the task and live until
        // finalize_ltv_from_signed has returned. Each of the three failures becomes plain text in
        // the inner result; the outer TaskResult is left to say whether the task itself completed.
        auto fetcher = revocation_proxy::HttpRevocationFetcher::create();
        if (!fetcher) return std::unexpected(revocation::diagnostic(fetcher.error()));
        auto client = timestamp::into_client(std::move(choice));
        if (!client) return std::unexpected(std::move(client.error()));
        auto raised = pades::lta::finalize_ltv_from_signed(pdf, chain, *fetcher, client->get());
        if (!raised) return std::unexpected(pades::diagnostic(raised.error()));
        return std::move(*raised);
      });
}

// The file to save: the whole of it in memory, or the source's file
// followed by what the signature appended.
struct Output {
  Bytes bytes;
  // Decides what bytes means. When true, bytes holds only the appended part: a source of 1000
  // bytes and 200 appended ones give a file of 1200. When false, bytes is already the whole file,
  // and copying the source as well would write it twice.
  bool after_source = false;
};

IoResult<void> write_output(const Attempt& a, const Output& output, int fd) {
  // The source has to come first and unchanged, because the signature's byte range and the PDF's
  // cross-reference offsets count from the start of the file.
  if (output.after_source) {
    if (auto copied = a.source_pdf->copy_into(fd); !copied) return copied;
  }
  return file::write_fd(fd, output.bytes);
}

// E. Asks where to save and writes the file whole.
Result save(const Attempt& a, const Output& output, const std::string& achieved,
            const std::optional<Degrade>& degrade) {
  a.progress(SignStep::Saving);
  // The answer has two layers: an error when the dialog failed, and an empty value when the user
  // closed it without choosing. The second is a normal outcome, Cancelled, and not an error.
  auto answer = a.services.save_dialog(default_output_name(a.source));
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!*answer) {
    a.audit("SAVE_CANCELLED", false, "B-B");
    return Cancelled{};
  }
  const std::filesystem::path chosen = std::move(**answer);
  const auto written = store::atomic_write_document(
      chosen, [&a, &output](int fd) { return write_output(a, output, fd); });
  // The technical cause goes to the log only; the user gets a fixed sentence.
  if (!written) {
    kLog.warn(fmt::format("signed file not written: {}", written.error().text));
    return std::unexpected("İmzalı dosya yazılamadı. Klasör izinlerini kontrol edin.");
  }
  // A saved file with a degrade is audited as a success that still carries a code, so a kept B-T
  // can be told apart from a plain one.
  std::optional<std::string_view> code;
  if (degrade) code = degrade->code;
  a.audit(code, true, achieved);
  return Signed{display_path(chosen), achieved,
                degrade ? std::optional(degrade->message) : std::nullopt};
}

}  // namespace

std::expected<SignPdfOutcome, std::string> finish_signature(Attempt& a, pades::Tbs tbs,
                                                            Bytes signature) {
  // Ownership of tbs passes to the container builder, so a signature value can be finalized once;
  // a new try has to start from sign_pdf.
  const bool want_timestamp = a.wants_timestamp();
  std::optional<TsFetchFailure> failure;
  std::optional<tsa_proxy::PrefetchedTsr> prefetched;
  if (want_timestamp) {
    a.progress(SignStep::Timestamp);
    auto fetched = fetch_signature_timestamp(a, signature);
    if (fetched) {
      prefetched.emplace(std::move(*fetched));
    } else {
      // A failed fetch does not return here. The container is still built, and the check on the
      // reached level below makes the decision in one place for fetch failures and overflow alike.
      failure = std::move(fetched.error());
    }
  }
  std::optional<pades::level::TsaSelection> selection;
  if (prefetched) selection.emplace(pades::level::TsaSelection{*prefetched});
  auto finalized =
      pades::level::finalize_with_level(std::move(tbs), signature, want_timestamp, selection);
  if (!finalized) {
    a.audit("FINALIZE_FAILED", false, want_timestamp ? "B-T" : "B-B");
    return std::unexpected(pades_error_tr(finalized.error()));
  }
  const bool timestamped = finalized->level == pades::level::ReachedLevel::BT;
  std::string achieved = timestamped ? "B-T" : "B-B";
  std::optional<Degrade> degrade = degrade_of(finalized->degrade_reason, failure);
  // Past this line a wanted timestamp is in the file, so B-B can be saved only when no timestamp
  // was asked for.
  if (want_timestamp && !timestamped) return refuse_untimestamped(a, degrade, achieved);

  Output output{std::move(finalized->signed_pdf), true};
  // The comparison relies on the order of TargetLevel: Blt and Blta enter, Bb and Bt go straight
  // to save with the source copied from its file.
  if (timestamped && a.level >= TargetLevel::Blt) {
    // The long-term step reads the whole signed file.
    Bytes signed_pdf = a.source_pdf->followed_by(output.bytes);
    // The joined copy now holds the source's content, so keeping the source's bytes too would hold
    // a large document in memory twice.
    a.source_pdf->release_bytes();
    output = {std::move(signed_pdf), false};
    ArchiveChoice choice = archive_choice(a);
    // Read before the choice is moved into the task, since afterwards the variant's content is no
    // longer dependable.
    const bool no_archive = std::holds_alternative<timestamp::NoArchive>(choice);
    auto step = long_term_step(a, output.bytes, std::move(choice));
    // On either failure output.bytes is untouched, because the task worked on a copy, and the B-T
    // file in it is what gets saved.
    if (!step) {
      kLog.error("LTV/LTA task ended unexpectedly, keeping B-T");
      degrade = Degrade{"LTV_TASK_FAILED",
                        "Uzun-dönem doğrulama adımı tamamlanamadı; belge zaman damgalı imza "
                        "olarak korundu."};
    } else if (!*step) {
      kLog.warn(fmt::format("LTV/LTA step failed, keeping B-T: {}", step->error()));
      degrade = Degrade{"LTV_FAILED",
                        "Uzun-dönem doğrulama bilgisi eklenemedi; belge zaman damgalı imza "
                        "olarak korundu."};
    } else {
      output.bytes = std::move(**step);
      achieved = std::string(level_text(a.level));
      degrade.reset();
      // The step succeeded but had no archive source, so the level text set just above would claim
      // too much: a B-LTA request is recorded as B-LT, with the reason attached.
      if (a.level == TargetLevel::Blta && no_archive) {
        achieved = "B-LT";
        degrade = Degrade{"ARCHIVE_TS_SKIPPED",
                          "Arşiv zaman damgası eklenemedi; belge uzun dönem doğrulama bilgisiyle "
                          "(B-LT) korundu."};
      }
    }
  }
  return save(a, output, achieved, degrade);
}

}  // namespace kalvex::commands::sign
