#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::verify::pdf {

// A /ByteRange array paired with the /Contents value at its gap.
struct ScannedSignature {
  std::array<std::uint64_t, 4> byte_range{};
  std::size_t window = 0;  // the value, counted in file order
  // The value decoded; never null. Shared by every array that names it.
  std::shared_ptr<const Bytes> contents;
  // Signs the file from its first byte up to an end of file ("%%EOF",
  // optionally CR, LF or CR LF) around exactly its value, and the value is a
  // DER SEQUENCE followed by zero bytes only.
  bool well_formed = false;
  // Named a document timestamp around the value.
  bool is_doc_timestamp = false;
};

// Scans the raw bytes for /ByteRange arrays ("/ByteRange [" in file order,
// then "/ByteRange[") and pairs each with the /Contents value whose '<' is at
// a+b. A pair whose ranges do not fit the file, overlap the value or point
// at anything but hex digits is left out; an array that names the same value
// with the same numbers as an earlier one is the same signature. Offsets are
// checked before any slice is taken.
std::vector<ScannedSignature> scan_signatures(ByteView pdf);

}  // namespace kalvex::verify::pdf
