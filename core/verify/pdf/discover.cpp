#include "core/verify/pdf/discover.hpp"

#include <map>
#include <set>
#include <string>

#include "core/verify/dss/parse_dss.hpp"
#include "core/verify/pdf/coverage.hpp"
#include "core/verify/pdf/scan.hpp"
#include "core/verify/pdf/signature_fields.hpp"

namespace kalvex::verify::pdf {
namespace {

std::string count_note(std::size_t found) {
  std::string note = "Dosyada ";
  note += std::to_string(found);
  note += " imza bulundu; yalnızca ilk 100 imza doğrulandı.";
  return note;
}

// For each field, the scanned signature that stands for its /V: the same
// /ByteRange numbers and /Contents bytes.
std::vector<std::optional<std::size_t>> match_fields(const std::vector<SignatureField>& fields,
                                                     const std::vector<ScannedSignature>& scanned) {
  std::multimap<std::array<std::uint64_t, 4>, std::size_t> by_range;
  for (std::size_t k = 0; k < scanned.size(); ++k) by_range.emplace(scanned[k].byte_range, k);
  std::vector<std::optional<std::size_t>> matches(fields.size());
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (!fields[f].byte_range || !fields[f].contents) continue;
    const auto [first, last] = by_range.equal_range(*fields[f].byte_range);
    for (auto it = first; it != last; ++it) {
      if (*scanned[it->second].contents == *fields[f].contents) {
        matches[f] = it->second;
        break;
      }
    }
  }
  return matches;
}

SignatureEntry entry_of(const ScannedSignature& scanned, ByteView pdf) {
  if (!scanned.well_formed) return UnreadableSignature{scanned.is_doc_timestamp};
  const auto [a, b, c, d] = scanned.byte_range;
  SignatureInstance instance;
  instance.byte_range = scanned.byte_range;
  instance.cms_der = scanned.contents;
  instance.signed_content = {pdf.subspan(a, b), pdf.subspan(c, d)};
  instance.is_doc_timestamp = scanned.is_doc_timestamp;
  return instance;
}

}  // namespace

PdfSignatures discover_signatures(ByteView pdf) {
  std::vector<ScannedSignature> scanned = scan_signatures(pdf);
  // The whole file is loaded once: for its form fields, its store and as
  // what every signed revision is compared with.
  auto whole = kalvex::pdf::Document::parse_borrowed(pdf, kalvex::pdf::ObjectRepair::Refused);
  const std::vector<SignatureField> fields =
      whole ? signature_fields(*whole) : std::vector<SignatureField>{};
  const auto matches = match_fields(fields, scanned);

  // The dictionary names the kind of the signatures that are a field's /V.
  std::vector<std::vector<const SignatureField*>> fields_of(scanned.size());
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (!matches[f]) continue;
    scanned[*matches[f]].is_doc_timestamp = fields[f].is_doc_timestamp;
    fields_of[*matches[f]].push_back(&fields[f]);
  }

  std::vector<SignatureEntry> entries;
  std::vector<FoundSignature> signatures;
  for (std::size_t k = 0; k < scanned.size(); ++k) {
    entries.push_back(entry_of(scanned[k], pdf));
    if (scanned[k].well_formed) {
      signatures.push_back({scanned[k].byte_range[2] + scanned[k].byte_range[3], fields_of[k]});
    }
  }
  // A signature field whose value no scanned signature stands for still
  // shows that the file was signed.
  std::set<std::uint32_t> values_reported;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (matches[f]) continue;
    if (fields[f].value && !values_reported.insert(fields[f].value->number).second) continue;
    entries.push_back(UnreadableSignature{fields[f].is_doc_timestamp});
  }

  PdfSignatures out;
  out.found = entries.size();
  if (entries.size() > kMaxEntries) {
    entries.resize(kMaxEntries);
    out.note = count_note(out.found);
  }
  out.entries = std::move(entries);
  out.dss = whole ? dss::parse_dss(*whole) : dss::DssMaterial{};
  assign_coverage(out.entries, pdf, whole ? &*whole : nullptr, signatures,
                  dss::has_usable_item(out.dss));
  return out;
}

}  // namespace kalvex::verify::pdf
