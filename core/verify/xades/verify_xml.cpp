/*
 * Parses an XML file and evaluates the signatures found in it one by one, each independently of
 * the others' verdicts. verify_xml wraps evaluate_xml with a resolver for a single detached
 * document and keeps only the report entries.
 */
#include "core/verify/xades/verify_xml.hpp"

#include "core/verify/c14n/parse.hpp"

namespace kalvex::verify::xades {

std::expected<std::vector<XadesEvaluation>, std::string> evaluate_xml(
    ByteView file, const xmldsig::ReferenceResolver& resolver, const std::vector<Bytes>& anchors,
    std::int64_t at) {
  const auto parsed = c14n::parse(file);
  if (!parsed) return std::unexpected("XML okunamadı: " + display(parsed.error()));
  const xmldsig::SignedDocument document(*parsed);
  // An empty result would look like a successful check with nothing to report, so it becomes an
  // error text.
  if (document.signatures().empty()) {
    return std::unexpected("Bu XML belgesinde XAdES/XMLDSig imzası bulunamadı.");
  }
  std::vector<XadesEvaluation> evaluations;
  for (const auto& signature : document.signatures()) {
    evaluations.push_back(evaluate_one(document, signature, resolver, anchors, at));
  }
  return evaluations;
}

VerifyReport verify_xml(ByteView file, std::optional<ByteView> original,
                        const std::vector<Bytes>& anchors, std::int64_t at) {
  const xmldsig::ReferenceResolver resolver =
      [original](std::string_view) -> std::optional<xmldsig::ReferencedContent> {
    // The reference check turns this into a not-supported refusal, so a missing original is never
    // reported as a changed document.
    if (!original) return std::nullopt;
    // A view, not a copy: the bytes of `original` have to stay alive until evaluate_xml returns.
    return xmldsig::ReferencedContent::viewing(*original);
  };
  auto evaluations = evaluate_xml(file, resolver, anchors, at);
  if (!evaluations) return VerifyReport::with_note(std::move(evaluations.error()));
  VerifyReport report;
  for (auto& evaluation : *evaluations) report.signatures.push_back(std::move(evaluation.report));
  return report;
}

}  // namespace kalvex::verify::xades
