#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kalvex::verify::pdf {

// A /Contents value: `start` is its '<', `end` the first '>' after it.
struct ContentsWindow {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Every "/Contents" followed by PDF white space, or none, and a '<', in file
// order; they never overlap. Found with the /ByteRange arrays in one walk
// (signature_keys.hpp).
std::vector<ContentsWindow> contents_windows(std::string_view file);

}  // namespace kalvex::verify::pdf
