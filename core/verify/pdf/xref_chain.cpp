/*
 * Follows a PDF's cross-reference sections from the last "startxref" back along /Prev, to answer
 * which entry an object number had in a given revision. read gathers the sections newest first,
 * turns them oldest first and builds the chain, so a revision is an index into that order.
 * revision_at turns a file length into such an index, which entry then takes.
 */
#include "core/verify/pdf/xref_chain.hpp"

#include <algorithm>

namespace kalvex::verify::pdf {
namespace {

namespace doc = kalvex::pdf;

// Sorts its own copies: history_ is unordered, so the two lists may differ by order alone.
bool same_entries(std::vector<doc::XrefEntry> a, std::vector<doc::XrefEntry> b) {
  auto by_ref = [](const doc::XrefEntry& x, const doc::XrefEntry& y) {
    return std::pair(x.ref.number, x.ref.generation) < std::pair(y.ref.number, y.ref.generation);
  };
  std::ranges::sort(a, by_ref);
  std::ranges::sort(b, by_ref);
  return a == b;
}

}  // namespace

XrefChain::XrefChain(ByteView pdf, std::vector<XrefSection> sections)
    : pdf_(pdf), sections_(std::move(sections)) {
  std::uint64_t reach = 0;
  for (std::size_t k = 0; k < sections_.size(); ++k) {
    reach = std::max(reach, sections_[k].end);
    // Section ends of 500, 900 and 700 give reaches of 500, 900 and 900.
    reach_.push_back(reach);
    by_offset_.emplace(sections_[k].offset, k);
    for (const doc::XrefEntry& entry : sections_[k].entries) {
      history_[entry.ref.number].emplace_back(k, entry);
    }
  }
}

std::optional<XrefChain> XrefChain::read(ByteView pdf, const doc::Document& whole) {
  if (whole.repaired() || whole.is_encrypted()) return std::nullopt;
  if (as_text(pdf.first(std::min<std::size_t>(pdf.size(), 5))) != "%PDF-") return std::nullopt;
  std::vector<XrefSection> sections;  // newest first while read
  std::optional<std::uint64_t> offset = startxref_of(pdf);
  if (!offset) return std::nullopt;
  while (offset) {
    // Offsets must fall strictly, so a /Prev chain such as 900, 400, 900 stops here instead of
    // looping.
    if (!sections.empty() && *offset >= sections.back().offset) return std::nullopt;
    auto section = read_xref_section(pdf, *offset, pdf.size(), whole);
    if (!section) return std::nullopt;
    offset = section->prev;
    sections.push_back(std::move(*section));
  }
  // The constructor needs oldest first: it makes each history_ list ascend by section, which
  // back() below and the binary search in entry rely on.
  std::ranges::reverse(sections);
  XrefChain chain(pdf, std::move(sections));
  // The chain must read the whole file as the document reader did.
  std::vector<doc::XrefEntry> newest;
  for (const auto& [number, entries] : chain.history_) newest.push_back(entries.back().second);
  if (!same_entries(std::move(newest), whole.xref())) return std::nullopt;
  return chain;
}

std::optional<std::size_t> XrefChain::revision_at(std::uint64_t end) const {
  if (end > pdf_.size()) return std::nullopt;
  const auto offset = startxref_of(pdf_.first(end));
  const auto found = offset ? by_offset_.find(*offset) : by_offset_.end();
  if (found == by_offset_.end()) return std::nullopt;
  const std::size_t revision = found->second;
  // Every section of the revision lies within it, and it says its size.
  const doc::Value* size = sections_[revision].trailer.find("Size");
  if (reach_[revision] > end || !size || !size->get<std::int64_t>()) return std::nullopt;
  return revision;
}

std::optional<doc::XrefEntry> XrefChain::entry(std::uint32_t number, std::size_t revision) const {
  const auto found = history_.find(number);
  if (found == history_.end()) return std::nullopt;
  const auto& entries = found->second;
  // Finds the first listing later than `revision`; the one before it is in force. For a number
  // listed in sections 0 and 3, revision 2 gives section 0's entry and revision 3 gives section
  // 3's.
  auto after =
      std::ranges::upper_bound(entries, revision, {}, [](const auto& e) { return e.first; });
  if (after == entries.begin()) return std::nullopt;
  return std::prev(after)->second;
}

}  // namespace kalvex::verify::pdf
