/*
 * Turns the check of one XML signature into a report entry with a verdict and a Turkish note. The
 * core check yields an outcome that the later steps share: bind_signer may downgrade it in place,
 * and judge then maps its status to a verdict. Only a status that is still Verified reaches the
 * certificate chain, so the binding has to run before the judgement. The covered names are added
 * to the note last and also go back to the caller.
 */
#include "core/verify/xades/evaluate_one.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/verify/chain/evaluate.hpp"
#include "core/verify/chain/name_cn.hpp"
#include "core/verify/evaluation/certificate_facts.hpp"
#include "core/verify/xades/signer_binding.hpp"
#include "core/verify/xmldsig/verify_signature.hpp"

namespace kalvex::verify::xades {
namespace {

using xmldsig::XmlSigStatus;

struct Judgement {
  Verdict verdict;
  SubIndication sub_indication;
  // False when the check stopped before it could say whether the content is intact; true for a
  // good signature and for a proven mismatch alike.
  bool integrity_evaluated;
  std::string note;
};

// Needs a Verified outcome: signer_cert is dereferenced here without a test.
Judgement by_chain(const xmldsig::XmlSigOutcome& outcome, const std::vector<Bytes>& anchors,
                   std::int64_t at) {
  const auto chain = chain::evaluate(*outcome.signer_cert, outcome.other_certificates, anchors, at);
  // Tested before the validity window, so an expired certificate without a trusted root is
  // reported as a missing chain, not as out of bounds.
  if (chain.untrusted) {
    return {Verdict::Dogrulanamadi, SubIndication::NoCertificateChainFound, true,
            "İmza kriptografik olarak geçerli; imzalayanın kök sertifikası güvenilen listede yok."};
  }
  // The window is judged at `at`, which the caller chooses; the signature carries no time stamp
  // that could prove an earlier signing time.
  if (chain.leaf_validity != 0) {
    return {Verdict::Dogrulanamadi, SubIndication::OutOfBoundsNoPoe, true,
            "İmza geçerli; sertifika geçerlilik penceresi dışında (imza zamanı damgasız)."};
  }
  return {Verdict::Gecerli, SubIndication::None, true,
          "İmza kriptografik olarak geçerli; güvenilen köke ulaşıldı."};
}

Judgement judge(const xmldsig::XmlSigOutcome& outcome, const std::vector<Bytes>& anchors,
                std::int64_t at) {
  switch (outcome.status) {
    case XmlSigStatus::Verified:
      return by_chain(outcome, anchors, at);
    case XmlSigStatus::ReferenceMismatch:
      return {Verdict::Gecersiz, SubIndication::HashFailure, true,
              "Belge imzalandıktan sonra değiştirilmiş (referans özeti uyuşmuyor)."};
    case XmlSigStatus::SignatureValueInvalid:
      return {Verdict::Gecersiz, SubIndication::SigCryptoFailure, true,
              "İmza değeri doğrulanamadı (kriptografik olarak geçersiz)."};
    case XmlSigStatus::NotSupported:
      return {Verdict::Dogrulanamadi, SubIndication::None, false,
              fmt::format("Bu XAdES imzası bu sürümde tam doğrulanamıyor ({}); imzalayan bilgisi "
                          "sertifikadan okundu.",
                          outcome.detail)};
    // Leaves the switch for the return below it, so a status outside the listed cases also ends as
    // an unreadable structure and never as a valid signature.
    case XmlSigStatus::StructureError:
      break;
  }
  return {Verdict::Dogrulanamadi, SubIndication::None, false,
          fmt::format("İmza yapısı çözümlenemedi ({}).", outcome.detail)};
}

// A verified signature whose signed properties name another certificate
// is not verified after all.
void bind_signer(xmldsig::XmlSigOutcome& outcome) {
  // Without a matched SignedProperties element there is no named certificate to compare, and the
  // outcome stays as it was.
  if (outcome.status != XmlSigStatus::Verified || outcome.signed_properties == nullptr) return;
  auto refusal = check_signer_binding(*outcome.signed_properties, *outcome.signer_cert);
  if (!refusal) return;
  outcome.status = refusal->status;
  outcome.detail = std::move(refusal->detail);
  // Otherwise evaluate_one would list files as covered in the note of a signature it has just
  // refused.
  outcome.covered.clear();
}

}  // namespace

XadesEvaluation evaluate_one(const xmldsig::SignedDocument& document,
                             const xmldsig::Located& signature,
                             const xmldsig::ReferenceResolver& resolver,
                             const std::vector<Bytes>& anchors, std::int64_t at) {
  auto outcome = xmldsig::verify_signature_with(document, signature, resolver);
  bind_signer(outcome);

  SignatureReport report;
  report.kind = SignatureKind::Approval;
  report.level = SignatureLevel::BB;
  // Filled whatever the status, so a refused or unsupported signature still shows the names from
  // its certificate.
  if (outcome.signer_cert) {
    const auto& fields = outcome.signer_cert->fields();
    report.signer_cn = chain::name_cn(fields.subject);
    report.issuer_cn = chain::name_cn(fields.issuer);
    report.signature_class = detect_class(*outcome.signer_cert);
  }
  Judgement judgement = judge(outcome, anchors, at);
  if (!outcome.covered.empty()) {
    // Works on a copy because the caller gets outcome.covered with the empty URI kept. For {"",
    // "a.pdf"} the note lists the Turkish label and a.pdf, while the returned list still starts
    // with "".
    std::vector<std::string> names = outcome.covered;
    // A Reference without a URI covered the detached document given with it.
    std::ranges::replace(names, std::string(), std::string("ayrık belge (URI'siz referans)"));
    judgement.note =
        fmt::format("{} İmza kapsanan dosya: {}.", judgement.note, fmt::join(names, ", "));
  }
  report.verdict = judgement.verdict;
  report.indication = indication_of(judgement.verdict);
  report.sub_indication = judgement.sub_indication;
  report.integrity_evaluated = judgement.integrity_evaluated;
  report.note = std::move(judgement.note);
  // Gecerli comes only from by_chain, so this is true only after both the signature and the chain
  // to an anchor have passed.
  report.trusted = report.verdict == Verdict::Gecerli;
  return {std::move(report), std::move(outcome.covered)};
}

}  // namespace kalvex::verify::xades
