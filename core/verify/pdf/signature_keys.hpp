#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/verify/pdf/contents_window.hpp"

namespace kalvex::verify::pdf {

// The /ByteRange arrays and /Contents values of a file, as find_byteranges
// and contents_windows give them.
struct SignatureKeys {
  std::vector<std::array<std::uint64_t, 4>> byte_ranges;
  std::vector<ContentsWindow> contents;
};

// Both kinds found in one walk over the file's '/' bytes, each kind resuming
// where its own last match ended, so every result is that of a search of its
// own.
SignatureKeys find_signature_keys(std::string_view file);

}  // namespace kalvex::verify::pdf
