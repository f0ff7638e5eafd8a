#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// What the objects of the whole file refer to, each read once however many
// signed revisions ask: a revision whose entry for an object is the whole
// file's reads the same bytes there.
class WholeReferences {
 public:
  explicit WholeReferences(const kalvex::pdf::Document& whole) : whole_(whole) {}

  // The object numbers the object under `entry` refers to, when the whole
  // file places it there too, it reads plainly (a stream with a direct
  // /Length) and it ends within the first `end` bytes; else null, and the
  // revision must read the object itself.
  const std::vector<std::uint32_t>* numbers(const kalvex::pdf::XrefEntry& entry, std::uint64_t end);

 private:
  struct Known {
    kalvex::pdf::Ref ref;
    bool plain = false;
    std::uint64_t end = 0;
    std::vector<std::uint32_t> numbers;
  };
  Known read(const kalvex::pdf::XrefEntry& entry) const;

  const kalvex::pdf::Document& whole_;
  std::unordered_map<std::uint64_t, Known> known_;  // by the entry's offset
};

// Whether any object of `revision` (the file's first `end` bytes) or its
// trailer holds a reference to one of `numbers`. An object that cannot be
// read, or a value nested too deep to walk, counts as referring: what it
// holds is unknown.
bool refers_to_any(const kalvex::pdf::Document& revision, std::uint64_t end,
                   const std::set<std::uint32_t>& numbers, WholeReferences& whole);

}  // namespace kalvex::verify::pdf
