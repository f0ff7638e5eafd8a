#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvex::appearance {

// Characters first..last, every `stride`-th one, map to themselves + delta.
struct UpperRun {
  char32_t first, last;
  std::uint32_t stride;
  std::int32_t delta;
};

// A character whose upper case is two or three characters (0 pads).
struct UpperExpansion {
  char32_t from;
  char32_t to[3];
};

extern const UpperRun kUpperRuns[];
extern const std::size_t kUpperRunCount;
extern const UpperExpansion kUpperExpansions[];
extern const std::size_t kUpperExpansionCount;

}  // namespace kalvex::appearance
