/*
 * Decides how the bytes after each signature's range relate to it, and which document timestamps
 * followed a change to the /DSS. The end of a range is taken as the end of an earlier revision,
 * which is loaded and compared with the whole document; the changes found are then judged and
 * mapped to a coverage value. One CoverageOf serves all the entries, so revisions, verdicts and
 * store comparisons are cached by end offset. A second pass over the entries then links signatures
 * to timestamps.
 */
#include "core/verify/pdf/coverage.hpp"

#include <map>
#include <optional>

#include "core/verify/pdf/allowed_changes.hpp"
#include "core/verify/pdf/revision_changes.hpp"
#include "core/verify/pdf/value_compare.hpp"

namespace kalvex::verify::pdf {
namespace {

std::uint64_t range_end(const SignatureInstance& s) { return s.byte_range[2] + s.byte_range[3]; }

// The documents the file was at the kept signatures' revisions, each loaded
// once, as views of the file. Objects that need repair to be read are not repaired:
// what another reader might make of them is unknown.
class Revisions {
 public:
  Revisions(ByteView pdf, const doc::Document* whole) : pdf_(pdf), whole_(whole) {}

  // Null when the revision does not parse, or at the full size when there is no whole document. A
  // returned pointer stays valid while other revisions load, because map nodes do not move;
  // store_changed relies on this to hold two at once.
  const doc::Document* at(std::uint64_t end) {
    if (end == pdf_.size()) return whole_;
    auto [it, inserted] = loaded_.try_emplace(end);
    // A failed parse leaves an empty optional in the map, so it is not tried again.
    if (inserted) {
      auto document = doc::Document::parse_borrowed(pdf_.first(end), doc::ObjectRepair::Refused);
      if (document) it->second.emplace(std::move(*document));
    }
    return it->second ? &*it->second : nullptr;
  }

 private:
  ByteView pdf_;
  const doc::Document* whole_;
  std::map<std::uint64_t, std::optional<doc::Document>> loaded_;
};

// Whether the catalogs' /DSS entries differ in what they hold.
bool store_differs(const doc::Document& before, const doc::Document& after) {
  const doc::Value old_catalog = catalog_of(before);
  const doc::Value new_catalog = catalog_of(after);
  const doc::Value* old_store = old_catalog.dict() ? old_catalog.dict()->find("DSS") : nullptr;
  const doc::Value* new_store = new_catalog.dict() ? new_catalog.dict()->find("DSS") : nullptr;
  // At least one pointer is null here, so they are unequal exactly when one revision has the entry
  // and the other lacks it.
  if (!old_store || !new_store) return old_store != new_store;
  ValueComparer compare(before, after, ValueComparer::SameNumber::Follow);
  return !compare.equal(*old_store, *new_store);
}

class CoverageOf {
 public:
  CoverageOf(ByteView pdf, const doc::Document* whole,
             const std::vector<FoundSignature>& signatures, bool store_usable)
      : pdf_(pdf),
        whole_(whole),
        signatures_(signatures),
        store_usable_(store_usable),
        revisions_(pdf, whole) {
    if (whole) {
      // judge() dereferences both of these, which holds because it returns early when there is no
      // whole document.
      section_streams_.emplace(*whole);
      references_.emplace(*whole);
    }
  }

  Coverage of(std::uint64_t end) {
    if (end == pdf_.size()) return Coverage::CoversEof;
    auto [it, inserted] = known_.try_emplace(end, Coverage::UnmanagedChange);
    if (inserted) it->second = judge(end);
    return it->second;
  }

  // Whether the store changed between the revisions ending at `end` and `later`.
  bool store_changed(std::uint64_t end, std::uint64_t later) {
    // Also keeps a timestamp from being listed against itself, as both ends are then equal.
    if (end >= later) return false;
    auto [it, inserted] = store_changes_.try_emplace({end, later}, false);
    if (inserted) {
      const doc::Document* before = revisions_.at(end);
      const doc::Document* after = revisions_.at(later);
      // A revision that cannot be read counts as unchanged.
      it->second = before && after && store_differs(*before, *after);
    }
    return it->second;
  }

 private:
  Coverage judge(std::uint64_t end) {
    const doc::Document* signed_revision = revisions_.at(end);
    if (!signed_revision || !whole_) return Coverage::UnmanagedChange;
    // A later section that only loads repaired may read otherwise elsewhere.
    if (whole_->repaired() && !signed_revision->repaired()) return Coverage::UnmanagedChange;
    LaterSignatures later;
    for (const FoundSignature& signature : signatures_) {
      // Signatures ending at the same offset share this revision, so only those ending further on
      // count as later.
      if (signature.end <= end) continue;
      later.fields.insert(later.fields.end(), signature.fields.begin(), signature.fields.end());
    }
    later.validation_data = &later_validation_data();
    later.signed_end = end;
    const RevisionChanges changes =
        revision_changes(*signed_revision, end, *whole_, *section_streams_, *references_);
    if (changes.fills_signed_reference) return Coverage::UnmanagedChange;
    switch (judge_changes(*signed_revision, *whole_, changes, later)) {
      case ChangeVerdict::SignaturesAdded:
        return Coverage::Superseded;
      case ChangeVerdict::ValidationData:
        // Validation data alone is accepted only with a usable store; the case above does not
        // depend on one.
        return store_usable_ ? Coverage::LtvRevision : Coverage::UnmanagedChange;
      case ChangeVerdict::Other:
        break;
    }
    return Coverage::UnmanagedChange;
  }

  // Read at the first judgement: a file whose every signature covers it
  // needs none.
  const LaterValidationData& later_validation_data() {
    if (!later_validation_data_) {
      std::vector<std::uint64_t> ends;
      // All the ends go in, not just those after the current one, because this one reading serves
      // every judgement; signed_end narrows it each time.
      for (const FoundSignature& signature : signatures_) ends.push_back(signature.end);
      later_validation_data_.emplace(pdf_, *whole_, ends);
    }
    return *later_validation_data_;
  }

  ByteView pdf_;
  const doc::Document* whole_;
  const std::vector<FoundSignature>& signatures_;
  bool store_usable_;
  Revisions revisions_;
  std::optional<SectionStreams> section_streams_;
  std::optional<WholeReferences> references_;
  std::optional<LaterValidationData> later_validation_data_;
  std::map<std::uint64_t, Coverage> known_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, bool> store_changes_;
};

}  // namespace

void assign_coverage(std::vector<SignatureEntry>& entries, ByteView pdf, const doc::Document* whole,
                     const std::vector<FoundSignature>& signatures, bool store_usable) {
  CoverageOf coverage(pdf, whole, signatures, store_usable);
  for (SignatureEntry& entry : entries) {
    auto* instance = std::get_if<SignatureInstance>(&entry);
    if (!instance) continue;
    const std::uint64_t end = range_end(*instance);
    instance->coverage = coverage.of(end);
    instance->dss_added_after = coverage.store_changed(end, pdf.size());
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto* stamp = std::get_if<SignatureInstance>(&entries[k]);
    if (!stamp || !stamp->is_doc_timestamp) continue;
    for (SignatureEntry& entry : entries) {
      auto* instance = std::get_if<SignatureInstance>(&entry);
      // For a signature ending at 1000 and timestamps ending at 800 and 3000, only the second can
      // be listed, and only if the store differs between 1000 and 3000.
      if (instance && coverage.store_changed(range_end(*instance), range_end(*stamp))) {
        instance->dss_timestamped_by.push_back(k);
      }
    }
  }
}

}  // namespace kalvex::verify::pdf
