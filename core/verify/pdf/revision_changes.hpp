#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/verify/pdf/signed_references.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// What the sections after a signed revision change, by cross-reference.
struct RevisionChanges {
  // The object numbers whose entry differs between the signed revision and
  // the whole file: added, redefined, freed or pointed at other bytes. The
  // later sections' own cross-reference and object streams are left out
  // (their members have entries of their own).
  std::set<std::uint32_t> objects;
  // The numbers among `objects` that the signed revision does not use.
  std::set<std::uint32_t> added;
  // Cross-reference and object streams the later sections add, left out of
  // `objects`.
  std::set<std::uint32_t> section_streams;
  // Whether an object of the signed revision refers to a number that a later
  // section fills (section streams included): the signed revision then shows
  // something it did not show when signed.
  bool fills_signed_reference = false;
  // Whether the trailer differs only where a new section must: /Size, /Prev,
  // /ID and the keys that describe a cross-reference stream; /Info is left
  // to the judge of the changes. References are compared by number.
  bool trailer_kept = false;
};

// Which objects of the whole file are cross-reference or object streams:
// the structure of a section, not part of the document. Each is looked at
// once, however many signed revisions are compared with the file.
class SectionStreams {
 public:
  explicit SectionStreams(const kalvex::pdf::Document& whole) : whole_(whole) {}
  bool contains(kalvex::pdf::Ref ref);

 private:
  const kalvex::pdf::Document& whole_;
  std::map<std::pair<std::uint32_t, std::uint16_t>, bool> known_;
};

// The entries for one object number among a document's cross-reference
// entries (which are ordered by number).
std::span<const kalvex::pdf::XrefEntry> entries_of(
    const std::vector<kalvex::pdf::XrefEntry>& entries, std::uint32_t number);

// The reference under which a document holds an object number; none when
// the number is not in use.
std::optional<kalvex::pdf::Ref> ref_in(const kalvex::pdf::Document& doc, std::uint32_t number);

// `signed_revision` is the file's first `signed_end` bytes; `section_streams`
// and `references` read the whole file once for every signed revision.
RevisionChanges revision_changes(const kalvex::pdf::Document& signed_revision,
                                 std::uint64_t signed_end, const kalvex::pdf::Document& whole,
                                 SectionStreams& section_streams, WholeReferences& references);

}  // namespace kalvex::verify::pdf
