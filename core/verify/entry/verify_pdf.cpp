#include "core/verify/entry/verify_pdf.hpp"

#include <fmt/format.h>

#include <span>

#include "core/verify/evaluation/evaluate_signature.hpp"
#include "core/verify/pdf/discover.hpp"

namespace kalvex::verify {

VerifyReport verify_pdf(ByteView file, const Trust& trust, std::int64_t at) {
  const std::vector<pdf::SignatureInstance> found = pdf::discover_signatures(file);
  const pdf::DssMaterial dss;
  const std::span<const pdf::SignatureInstance> instances =
      std::span(found).first(std::min(found.size(), kMaxPdfSignatures));
  VerifyReport report;
  for (const pdf::SignatureInstance& instance : instances) {
    report.signatures.push_back(evaluate_signature(instance, trust, dss, at, {}, std::nullopt));
  }
  if (found.size() > kMaxPdfSignatures) {
    report.note = fmt::format("Dosyada {} imza bulundu; yalnızca ilk {} imza doğrulandı.",
                              found.size(), kMaxPdfSignatures);
  }
  return report;
}

}  // namespace kalvex::verify
