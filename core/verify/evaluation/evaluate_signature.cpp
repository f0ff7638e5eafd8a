/*
 * Runs the evaluator that fits the signature's kind and then applies what both kinds share.
 * Coverage is applied to the evaluator's report first, and the indication and trusted flag are
 * derived from the resulting verdict.
 */
#include "core/verify/evaluation/evaluate_signature.hpp"

#include "core/verify/evaluation/approval.hpp"
#include "core/verify/evaluation/doc_timestamp.hpp"

namespace kalvex::verify {
namespace {

using pdf::Coverage;

constexpr std::string_view kChangedNote =
    "İmzadan sonra belgeye imzanın kapsamadığı değişiklikler eklenmiş";

PostSignRevision post_sign_revision(Coverage coverage) {
  switch (coverage) {
    case Coverage::LtvRevision:
      return PostSignRevision::LtvRevision;
    case Coverage::UnmanagedChange:
      return PostSignRevision::UnmanagedChange;
    // Neither case is recorded as a revision after signing.
    case Coverage::CoversEof:
    case Coverage::Superseded:
      break;
  }
  return PostSignRevision::None;
}

// A document changed after signing never passes, whatever its signature says.
void apply_coverage(Coverage coverage, SignatureReport& report) {
  report.post_sign_revision = post_sign_revision(coverage);
  if (coverage == Coverage::UnmanagedChange) report.modified_after_signing = true;
  // The flag may also come from evaluate_doc_timestamp, so it is tested here instead of the
  // coverage. An LTV revision by itself leaves verdict and note alone.
  if (!report.modified_after_signing) return;
  // Only Gecerli is lowered; a worse verdict keeps its own sub-indication and just gains the note.
  if (report.verdict == Verdict::Gecerli) {
    report.verdict = Verdict::Dogrulanamadi;
    report.sub_indication = SubIndication::None;
  }
  report.note = append_note(report.note, kChangedNote);
}

}  // namespace

SignatureReport evaluate_signature(const pdf::SignatureInstance& instance, const Trust& trust,
                                   const dss::DssMaterial& dss, std::int64_t at,
                                   const LongTermFacts& long_term,
                                   const std::optional<CadesContext>& cades) {
  SignatureReport report = instance.is_doc_timestamp
                               ? evaluate_doc_timestamp(instance, trust)
                               : evaluate_approval(instance, trust, dss, at, long_term, cades);
  // Must precede the next two lines: a Gecerli signature with an unmanaged change becomes
  // Dogrulanamadi here, and trusted then comes out false.
  apply_coverage(instance.coverage, report);
  report.indication = indication_of(report.verdict);
  report.trusted = report.verdict == Verdict::Gecerli;
  return report;
}

}  // namespace kalvex::verify
