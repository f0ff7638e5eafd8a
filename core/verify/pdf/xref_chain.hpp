#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/pdf/xref_section.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// The cross-reference sections of a file, read once from the last back
// along /Prev, so that the entries of every revision the chain passes are
// known without loading that revision again. Only the plain form is read:
// classic tables and cross-reference streams, generation 0 throughout, no
// free entry but object 0's, each /Prev before its section, no hybrid
// /XRefStm. Anything else, or a chain whose newest entries are not the ones
// the whole file loaded with, reads as no chain: the caller then loads the
// revision on its own.
class XrefChain {
 public:
  // `pdf` must outlive the chain.
  static std::optional<XrefChain> read(ByteView pdf, const kalvex::pdf::Document& whole);

  // The revision that ends at `end` (a prefix of the file), by its newest
  // section; none when its "startxref" names no section of the chain.
  std::optional<std::size_t> revision_at(std::uint64_t end) const;
  // The entry in use for `number` in revision `revision`, if any.
  std::optional<kalvex::pdf::XrefEntry> entry(std::uint32_t number, std::size_t revision) const;
  const kalvex::pdf::Dict& trailer(std::size_t revision) const {
    return sections_[revision].trailer;
  }

 private:
  XrefChain(ByteView pdf, std::vector<XrefSection> sections);

  ByteView pdf_;
  std::vector<XrefSection> sections_;  // oldest first
  std::vector<std::uint64_t> reach_;   // per section, the furthest end up to it
  std::unordered_map<std::uint64_t, std::size_t> by_offset_;
  // Per object number, the entries of the sections that list it, oldest first.
  std::unordered_map<std::uint32_t, std::vector<std::pair<std::size_t, kalvex::pdf::XrefEntry>>>
      history_;
};

}  // namespace kalvex::verify::pdf
