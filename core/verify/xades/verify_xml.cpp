#include "core/verify/xades/verify_xml.hpp"

#include "core/verify/c14n/parse.hpp"
#include "core/verify/xades/evaluate_one.hpp"

namespace kalvex::verify::xades {

VerifyReport verify_xml(ByteView file, std::optional<ByteView> original,
                        const std::vector<Bytes>& anchors, std::int64_t at) {
  const auto parsed = c14n::parse(file);
  if (!parsed) return VerifyReport::with_note("XML okunamadı: " + display(parsed.error()));
  const xmldsig::SignedDocument document(*parsed);
  if (document.signatures().empty()) {
    return VerifyReport::with_note("Bu XML belgesinde XAdES/XMLDSig imzası bulunamadı.");
  }
  const xmldsig::ReferenceResolver resolver = [original](std::string_view) -> std::optional<Bytes> {
    if (!original) return std::nullopt;
    return Bytes(original->begin(), original->end());
  };
  VerifyReport report;
  for (const auto& signature : document.signatures()) {
    report.signatures.push_back(evaluate_one(document, signature, resolver, anchors, at).report);
  }
  return report;
}

}  // namespace kalvex::verify::xades
