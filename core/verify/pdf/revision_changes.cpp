/*
 * Compares a signed revision with the whole file by cross-reference entries, not by object
 * contents. A walk over both entry lists sorts the differing numbers into changed, added and
 * section streams; then the trailers are compared, and last the numbers newly in use are looked
 * for among the signed revision's references. The caller passes in the stream cache and the whole
 * file's references, so that several revisions can share that work.
 */
#include "core/verify/pdf/revision_changes.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/verify/pdf/signed_references.hpp"
#include "core/verify/pdf/value_compare.hpp"

namespace kalvex::verify::pdf {
namespace {

// Keys every section writes anew, or that describe a cross-reference stream;
// and /Info, which the judge of the changes weighs as metadata.
bool section_key(std::string_view key) {
  constexpr std::string_view kKeys[] = {"Size",        "Prev",    "ID",     "Type",
                                        "W",           "Index",   "Length", "Filter",
                                        "DecodeParms", "XRefStm", "Info"};
  return std::ranges::find(kKeys, key) != std::end(kKeys);
}

bool trailer_kept(const doc::Document& signed_revision, const doc::Document& whole) {
  const doc::Dict& before = signed_revision.trailer();
  const doc::Dict& after = whole.trailer();
  // A reference to the same number counts as equal even if its object was redefined; that change
  // shows in `objects`.
  ValueComparer compare(signed_revision, whole, ValueComparer::SameNumber::Equal);
  for (const doc::DictEntry& entry : before.entries()) {
    if (section_key(entry.key)) continue;
    const doc::Value* other = after.find(entry.key);
    if (!other) return false;
    if (!compare.equal(entry.value, *other)) return false;
  }
  return std::ranges::all_of(after.entries(), [&](const doc::DictEntry& entry) {
    return section_key(entry.key) || before.find(entry.key);
  });
}

}  // namespace

bool SectionStreams::contains(doc::Ref ref) {
  // The false stored first stays as the answer for an object that does not load or is no stream,
  // so it is not read again.
  auto [it, inserted] = known_.try_emplace({ref.number, ref.generation}, false);
  if (inserted) {
    auto object = whole_.object(ref);
    const doc::Stream* stream = object ? object->get<doc::Stream>() : nullptr;
    const doc::Value* type = stream ? stream->dict.find("Type") : nullptr;
    const doc::Name* name = type ? type->get<doc::Name>() : nullptr;
    it->second = name && (name->bytes == "XRef" || name->bytes == "ObjStm");
  }
  return it->second;
}

std::span<const doc::XrefEntry> entries_of(const std::vector<doc::XrefEntry>& entries,
                                           std::uint32_t number) {
  // The binary search needs the entries ordered by number; the span points into `entries` and must
  // not outlive it.
  const auto [first, last] = std::ranges::equal_range(
      entries, number, {}, [](const doc::XrefEntry& entry) { return entry.ref.number; });
  return {first, last};
}

std::optional<doc::Ref> ref_in(const doc::Document& doc, std::uint32_t number) {
  const auto entries = entries_of(doc.xref(), number);
  if (entries.empty()) return std::nullopt;
  return entries.back().ref;
}

RevisionChanges revision_changes(const doc::Document& signed_revision, std::uint64_t signed_end,
                                 const doc::Document& whole, SectionStreams& section_streams,
                                 WholeReferences& references) {
  RevisionChanges changes;
  const std::vector<doc::XrefEntry>& before = signed_revision.xref();
  const std::vector<doc::XrefEntry>& after = whole.xref();
  // Both lists are ordered by object number: walk them side by side.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < before.size() || j < after.size()) {
    // UINT32_MAX stands for a list already used up. With 1, 2, 4 before and 1, 3, 4 after, the
    // walk visits 1, 2, 3, 4; 2 then counts as changed and 3 as new.
    const std::uint32_t number = std::min(i < before.size() ? before[i].ref.number : UINT32_MAX,
                                          j < after.size() ? after[j].ref.number : UINT32_MAX);
    const auto old_entries = entries_of(before, number);
    const auto new_entries = entries_of(after, number);
    i += old_entries.size();
    j += new_entries.size();
    if (std::ranges::equal(old_entries, new_entries)) continue;
    // The number came from one of the lists, so without an old entry there is a new one for
    // front(). Only such a number can be left out as a section stream; a redefined one stays in
    // `objects`.
    if (old_entries.empty()) {
      if (section_streams.contains(new_entries.front().ref)) {
        changes.section_streams.insert(number);
        continue;
      }
      changes.added.insert(number);
    }
    changes.objects.insert(number);
  }
  changes.trailer_kept = trailer_kept(signed_revision, whole);
  // A reference to an unused number reads as null, so filling that number, even with a section
  // stream, gives the signed revision content it lacked.
  std::set<std::uint32_t> filled = changes.added;
  filled.insert(changes.section_streams.begin(), changes.section_streams.end());
  changes.fills_signed_reference = refers_to_any(signed_revision, signed_end, filled, references);
  return changes;
}

}  // namespace kalvex::verify::pdf
