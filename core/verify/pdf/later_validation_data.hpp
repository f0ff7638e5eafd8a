#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/bytes.hpp"
#include "platform/pdf/document.hpp"

namespace kalvex::verify::pdf {

// The validation data of a file's signed revisions short of the whole file:
// for each object number, the end of the latest such revision whose
// validation data it is under the entry the whole file still gives it (a
// store that a later store replaced). Read once for all signatures: the
// revisions' entries come from one reading of the cross-reference chain
// and their objects from where that revision places them; a revision the
// chain does not read plainly is loaded on its own.
class LaterValidationData {
 public:
  // `ends`: the ends of the file's readable signatures; `pdf` and `whole`
  // only need to live while this is made.
  LaterValidationData(ByteView pdf, const kalvex::pdf::Document& whole,
                      const std::vector<std::uint64_t>& ends);

  // Whether `number` is such validation data of a revision ending after `end`.
  bool after(std::uint32_t number, std::uint64_t end) const;

 private:
  void add(std::uint32_t number, std::uint64_t end);
  std::unordered_map<std::uint32_t, std::uint64_t> latest_;
};

}  // namespace kalvex::verify::pdf
