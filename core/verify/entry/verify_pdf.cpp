/*
 * Builds a PDF's report in two passes over the discovered entries. The first evaluates the
 * document timestamps and stores each result at its entry's index; the second emits one report per
 * entry in discovery order, using those results to work out the long-term facts of the other
 * signatures.
 */
#include "core/verify/entry/verify_pdf.hpp"

#include <algorithm>
#include <variant>

#include "core/verify/evaluation/evaluate_signature.hpp"
#include "core/verify/pdf/discover.hpp"

namespace kalvex::verify {
namespace {

using pdf::SignatureEntry;
using pdf::SignatureInstance;
using pdf::UnreadableSignature;

const SignatureInstance* readable(const SignatureEntry& entry) {
  return std::get_if<SignatureInstance>(&entry);
}

// A document timestamp proves existence exactly when it reaches B-LTA.
bool proves_existence(const SignatureReport& doc_timestamp) {
  // Reads the level and not the verdict: later uncovered changes lower the verdict in
  // evaluate_signature but leave the level alone.
  return doc_timestamp.level == SignatureLevel::BLTA;
}

LongTermFacts long_term_facts(const SignatureInstance& instance, const pdf::PdfSignatures& found,
                              const std::vector<std::optional<SignatureReport>>& doc_timestamps) {
  LongTermFacts facts;
  facts.validation_data = instance.dss_added_after && dss::has_usable_item(found.dss);
  // The indices refer to found.entries. A slot is empty when its entry is unreadable or is no
  // document timestamp, so both the bound and the slot are checked before use. Without validation
  // data the archive fact stays false.
  facts.archive_timestamp =
      facts.validation_data && std::ranges::any_of(instance.dss_timestamped_by, [&](std::size_t k) {
        return k < doc_timestamps.size() && doc_timestamps[k] &&
               proves_existence(*doc_timestamps[k]);
      });
  return facts;
}

}  // namespace

VerifyReport verify_pdf(ByteView file, const Trust& trust, std::int64_t at) {
  const pdf::PdfSignatures found = pdf::discover_signatures(file);
  // Document timestamps first: the levels of the signatures before them
  // depend on their status.
  std::vector<std::optional<SignatureReport>> doc_timestamps(found.entries.size());
  for (std::size_t i = 0; i < found.entries.size(); ++i) {
    const SignatureInstance* instance = readable(found.entries[i]);
    if (instance && instance->is_doc_timestamp) {
      // Default long-term facts suffice, because evaluate_signature does not use them for document
      // timestamps.
      doc_timestamps[i] = evaluate_signature(*instance, trust, found.dss, at, {}, std::nullopt);
    }
  }
  VerifyReport report;
  report.note = found.note;
  for (std::size_t i = 0; i < found.entries.size(); ++i) {
    const SignatureInstance* instance = readable(found.entries[i]);
    if (!instance) {
      // An unreadable entry still gets a report, which keeps the report's order equal to that of
      // the entries.
      const bool doc_ts = std::get<UnreadableSignature>(found.entries[i]).is_doc_timestamp;
      report.signatures.push_back(format_failure(
          "İmza yapısı okunamadı", doc_ts ? SignatureKind::DocTimeStamp : SignatureKind::Approval));
    } else if (doc_timestamps[i]) {
      report.signatures.push_back(*doc_timestamps[i]);
    } else {
      report.signatures.push_back(
          evaluate_signature(*instance, trust, found.dss, at,
                             long_term_facts(*instance, found, doc_timestamps), std::nullopt));
    }
  }
  return report;
}

}  // namespace kalvex::verify
