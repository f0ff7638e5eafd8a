#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// One cross-reference section in its plain form: a classic table or a
// cross-reference stream listing objects of generation 0, no free entry but
// object 0's, each number once.
struct XrefSection {
  std::uint64_t offset = 0;
  kalvex::pdf::Dict trailer;                    // a stream's dictionary for a stream
  std::vector<kalvex::pdf::XrefEntry> entries;  // in use, as listed
  std::optional<std::uint64_t> prev;
  std::uint64_t end = 0;  // after its trailer, or its stream's data
};

// The section at `offset` of the first `limit` bytes of `pdf`; none when it
// is not in the plain form. A stream's data is read through `whole`, so it
// must be an object the whole file places at `offset`.
std::optional<XrefSection> read_xref_section(ByteView pdf, std::uint64_t offset,
                                             std::uint64_t limit,
                                             const kalvex::pdf::Document& whole);

// The offset the last "startxref" of `bytes` names, looked for where a
// reader looks: within the last 1054 bytes.
std::optional<std::uint64_t> startxref_of(ByteView bytes);

}  // namespace kalvex::verify::pdf
