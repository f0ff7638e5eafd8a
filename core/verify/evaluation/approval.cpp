/*
 * Judges one approval signature, from a PDF or from a CAdES SignerInfo. check_signer parses the
 * CMS and tests the signer's digest, signature and certificate binding. A sound result goes on to
 * the certificate chain and revocation, a failed one straight to a fixed verdict. The signature
 * timestamp is read before that, since it can supply the time at which the chain is judged, and
 * its own effect on verdict and note is applied last.
 */
#include "core/verify/evaluation/approval.hpp"

#include <algorithm>

#include "core/verify/chain/evaluate.hpp"
#include "core/verify/chain/name_cn.hpp"
#include "core/verify/cms/approval_signer.hpp"
#include "core/verify/cms/embedded_certs.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/cms/signer_attributes.hpp"
#include "core/verify/cms/signer_certificate.hpp"
#include "core/verify/cms/signer_verify.hpp"
#include "core/verify/evaluation/certificate_facts.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify {
namespace {

using cms::SignerCheckKind;
using revocation::RevocationStatus;

constexpr std::string_view kOwnSealNote =
    "Güven, Kalvex'in kurumsal mühür kökünden (özel PKI) gelir; BTK ESHS veya AB güven listesi "
    "kaynaklı değildir";

constexpr std::string_view kUnboundNote =
    "İmza sertifikası imzaya bağlanmamış (ESS özniteliği yok); imza PAdES temel düzeyinde değil";

// The SignerInfo, its certificate and the result of checking it.
struct Checked {
  // Both optionals are filled whenever check is Valid; judge_chain dereferences them on that
  // basis.
  cms::SignerCheck check;
  std::optional<cms::SignedData> signed_data;
  std::optional<cms::Certificate> signer;
  // A sound signature whose signer certificate no signed attribute names,
  // where one is required.
  bool unbound = false;
};

Checked check_signer(const pdf::SignatureInstance& instance,
                     const std::optional<CadesContext>& cades) {
  auto signed_data = cms::parse_signed_data(*instance.cms_der);
  // A PDF signature is judged by its first SignerInfo; CAdES names the one it wants. An index past
  // the end is reported as malformed.
  const std::size_t index = cades ? cades->signer_index : 0;
  if (!signed_data || index >= signed_data->signer_infos.size()) {
    return {cms::SignerCheck::malformed("no SignerInfo"), std::nullopt, std::nullopt};
  }
  const cms::SignerInfo& info = signed_data->signer_infos[index];
  auto signer = cms::signer_certificate(*signed_data, info);
  if (!signer) {
    // The same gap leads to different verdicts: for CAdES, Unsupported ends as Dogrulanamadi,
    // while for a PDF, Malformed ends as Gecersiz.
    return {cades ? cms::SignerCheck::unsupported("no signer certificate")
                  : cms::SignerCheck::malformed("no signer certificate"),
            std::move(*signed_data), std::nullopt};
  }
  const Bytes digest = cms::expected_message_digest(info, instance.signed_content);
  // Without a CAdES context the PDF rules apply: the content type must be id-data and the ESS
  // attribute is mandatory.
  const std::string_view content_type = cades ? cades->content_type : asn1::oids::kData;
  const bool ess_required = cades ? cades->require_ess : true;
  cms::ApprovalCheck approval =
      cms::verify_approval_signer(*signer, info, digest, content_type, ess_required);
  // Computed before the return because approval.check is moved from there. The flag is limited to
  // Valid checks, as a failed check already has its own verdict.
  const bool unbound =
      ess_required && !approval.signer_bound && approval.check.kind == SignerCheckKind::Valid;
  // info refers into signed_data, so this move has to follow its last use.
  return {std::move(approval.check), std::move(*signed_data), std::move(signer), unbound};
}

SignatureLevel level_of(const std::optional<TimestampInfo>& timestamp,
                        const LongTermFacts& long_term) {
  // Each level requires the ones below it. With validation data and an archive timestamp but no
  // signature timestamp that proves existence, the result is still BB; add such a timestamp and it
  // becomes BLTA.
  if (!timestamp || !timestamp::proves_existence(timestamp->status)) return SignatureLevel::BB;
  if (!long_term.validation_data) return SignatureLevel::BT;
  return long_term.archive_timestamp ? SignatureLevel::BLTA : SignatureLevel::BLT;
}

// The verdict of a SignerInfo that did not check out.
void judge_failed_check(SignerCheckKind kind, SignatureReport& report) {
  switch (kind) {
    case SignerCheckKind::DigestMismatch:
      report.verdict = Verdict::Gecersiz;
      report.sub_indication = SubIndication::HashFailure;
      report.note = "Belge imzadan sonra değiştirilmiş (özet uyuşmuyor)";
      return;
    case SignerCheckKind::SignatureInvalid:
      report.verdict = Verdict::Gecersiz;
      report.sub_indication = SubIndication::SigCryptoFailure;
      report.note = "İmza kriptografik olarak doğrulanamadı";
      return;
    case SignerCheckKind::Malformed:
      report.verdict = Verdict::Gecersiz;
      report.sub_indication = SubIndication::FormatFailure;
      report.note = "İmza yapısı okunamadı";
      return;
    case SignerCheckKind::Unsupported:
    // evaluate_approval sends Valid to judge_chain instead; the case is listed to keep the switch
    // complete.
    case SignerCheckKind::Valid:
      break;
  }
  report.verdict = Verdict::Dogrulanamadi;
  report.sub_indication = SubIndication::CryptoConstraintsFailureNoPoe;
  report.note =
      "İmza, çevrimdışı araçta desteklenmeyen bir algoritma kullanıyor; doğrulanamadı (gelişmiş "
      "doğrulama gerekir)";
}

// The note is a view, so it must point at text that outlives the outcome, as the string literals
// below do.
struct RevocationOutcome {
  Verdict verdict;
  SubIndication sub_indication;
  std::string_view note;
};

RevocationOutcome revocation_outcome(RevocationStatus status, bool trusted_poe) {
  switch (status) {
    case RevocationStatus::Good:
      return {Verdict::Gecerli, SubIndication::None,
              "Çevrimdışı doğrulandı; iptal durumu gömülü CRL ile doğrulandı (geçerli)"};
    case RevocationStatus::RevokedBeforePoe:
      // Revocation before the time used counts against the signature when a trusted timestamp
      // proved that time. Otherwise the time is merely the caller's `at`, and the signature may be
      // older than the revocation, so the verdict stays open.
      if (trusted_poe) {
        return {Verdict::Gecersiz, SubIndication::Revoked,
                "Sertifika, imza anında iptal edilmişti"};
      }
      return {Verdict::Dogrulanamadi, SubIndication::Revoked,
              "Sertifika iptal edilmiş; imza zamanı güvenilir zaman damgasıyla kanıtlanamadığından "
              "iptalin imzadan önce olup olmadığı belirlenemedi"};
    case RevocationStatus::RevokedAfterPoe:
      return {Verdict::Gecerli, SubIndication::None,
              "Sertifika imzadan sonra iptal edildi; imza anında geçerliydi"};
    // Missing revocation information does not lower the verdict; the note tells the reader that it
    // was not checked.
    case RevocationStatus::NotChecked:
    case RevocationStatus::Unknown:
      break;
  }
  return {Verdict::Gecerli, SubIndication::None,
          "Çevrimdışı doğrulandı; iptal durumu (OCSP/CRL) kontrol edilmedi"};
}

// A sound signature that does not bind its signer certificate cannot be
// valid: the signer was only found by the SignerInfo's name for it.
void judge_unbound(SignatureReport& report) {
  // A verdict that is already worse keeps its reason and gains the note. For Gecerli the note is
  // replaced, because the old text says the signature was verified.
  if (report.verdict != Verdict::Gecerli) {
    report.note = append_note(report.note, kUnboundNote);
    return;
  }
  report.verdict = Verdict::Dogrulanamadi;
  report.note = std::string(kUnboundNote);
}

// A sound signature: the chain at the proved (or given) time, then its
// revocation.
void judge_chain(const Checked& checked, const std::optional<TimestampInfo>& timestamp,
                 const Trust& trust, const dss::DssMaterial& dss, std::int64_t at,
                 SignatureReport& report) {
  const bool trusted_timestamp = timestamp && timestamp->status == TimestampStatus::Trusted;
  // A trusted status alone is not enough: the timestamp must also carry a time. A timestamp from
  // an untrusted authority never moves the evaluation time.
  const bool trusted_poe = trusted_timestamp && timestamp->poe_unix.has_value();
  // With a proved time of 1700000000 and `at` of 1800000000, the chain is judged at 1700000000, so
  // a certificate that expired in between is still within its period.
  const std::int64_t when = trusted_poe ? *timestamp->poe_unix : at;

  std::vector<Bytes> pool;
  for (const cms::Certificate& cert : cms::embedded_certs(*checked.signed_data)) {
    pool.emplace_back(cert.der().begin(), cert.der().end());
  }
  // Certificates from the signature and from the security store are candidates for building the
  // path; trust itself is passed separately as trust.anchors.
  pool.insert(pool.end(), dss.certs.begin(), dss.certs.end());
  const chain::ChainResult chain = chain::evaluate(*checked.signer, pool, trust.anchors, when);
  // Matches the last certificate of the path byte for byte against the own-seal roots. The empty
  // check protects back().
  const bool own_seal =
      !chain.path.empty() &&
      std::ranges::find(trust.own_seals, chain.path.back()) != trust.own_seals.end();

  // The order matters: revocation is consulted only for a trusted chain whose leaf is within its
  // validity period. In the first two branches revocation_status keeps its default.
  if (chain.untrusted) {
    report.verdict = Verdict::Dogrulanamadi;
    report.sub_indication = SubIndication::NoCertificateChainFound;
    report.note = "İmzalayanın kök sertifikası güvenilen listede yok";
  } else if (chain.leaf_validity != 0) {
    report.verdict = Verdict::Dogrulanamadi;
    report.sub_indication = SubIndication::OutOfBoundsNoPoe;
    report.note = "Sertifika, imza anında geçerlilik penceresi dışında";
  } else {
    report.revocation_status = revocation::check_leaf(chain.path, dss.crls, dss.ocsps, when);
    const RevocationOutcome outcome = revocation_outcome(report.revocation_status, trusted_poe);
    report.verdict = outcome.verdict;
    report.sub_indication = outcome.sub_indication;
    report.note = std::string(outcome.note);
  }
  // Runs before the own-seal note is added, since judge_unbound may replace the whole note and
  // would drop it.
  if (checked.unbound) judge_unbound(report);
  if (own_seal) report.note = append_note(report.note, kOwnSealNote);
}

// What a signature timestamp adds to the note, and a broken one's effect.
void apply_timestamp(const TimestampInfo& timestamp, SignatureReport& report) {
  switch (timestamp.status) {
    case TimestampStatus::Trusted:
      return;
    case TimestampStatus::IntegrityValidUntrustedAuthority:
      report.note = append_note(
          report.note, "Zaman damgası geçerli ancak zaman damgası makamı güvenilen listede değil");
      return;
    case TimestampStatus::NotBinding:
      report.note =
          append_note(report.note, "Belgedeki zaman damgası bu imzaya ait değil (yok sayıldı)");
      return;
    case TimestampStatus::Broken:
      report.note = append_note(
          report.note, "Zaman damgası bozuk/sahte — reddedildi; imzalama zamanı doğrulanamıyor");
      // Gecersiz is the stronger finding and keeps its sub-indication, such as HashFailure. Other
      // verdicts become Dogrulanamadi with NoPoe, even one that was Gecerli. Broken is the one
      // status here that changes the verdict.
      if (report.verdict != Verdict::Gecersiz) {
        report.verdict = Verdict::Dogrulanamadi;
        report.sub_indication = SubIndication::NoPoe;
      }
      return;
    case TimestampStatus::Unverifiable:
      report.note = append_note(report.note, "Zaman damgası bütünlüğü doğrulanamadı");
      return;
  }
}

}  // namespace

SignatureReport evaluate_approval(const pdf::SignatureInstance& instance, const Trust& trust,
                                  const dss::DssMaterial& dss, std::int64_t at,
                                  const LongTermFacts& long_term,
                                  const std::optional<CadesContext>& cades) {
  const Checked checked = check_signer(instance, cades);
  SignatureReport report;
  report.kind = SignatureKind::Approval;
  report.integrity_evaluated = true;
  // Uses the same signer index as check_signer, so that the timestamp belongs to the SignerInfo
  // being judged.
  report.timestamp = timestamp::detect_signature_timestamp_at_with(
      *instance.cms_der, cades ? cades->signer_index : 0, trust.tsa_anchors);
  report.level = level_of(report.timestamp, long_term);
  // Filled in even when the check failed, so that a rejected signature still shows whose
  // certificate it names.
  if (checked.signer) {
    const asn1::CertificateFields& fields = checked.signer->fields();
    report.serial_masked = masked_serial(fields.serial_content);
    report.signer_cn = chain::name_cn(fields.subject);
    report.issuer_cn = chain::name_cn(fields.issuer);
    report.signature_class = detect_class(*checked.signer);
  }
  if (checked.check.kind == SignerCheckKind::Valid) {
    judge_chain(checked, report.timestamp, trust, dss, at, report);
  } else {
    judge_failed_check(checked.check.kind, report);
  }
  // Has to come after the verdict is set: it appends to the note and may override the verdict.
  if (report.timestamp) apply_timestamp(*report.timestamp, report);
  return report;
}

}  // namespace kalvex::verify
