#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace kalvex::incremental::xref {

struct Entry {
  std::uint32_t number = 0;
  std::uint16_t generation = 0;
  std::uint64_t offset = 0;  // of the object's first byte in the whole output
};

// The classic cross-reference section of the appended objects, the trailer
// chaining to the previous section, startxref and %%EOF.
Bytes build_appended_xref(std::vector<Entry> entries, std::uint64_t startxref, std::uint32_t size,
                          std::string_view root, std::string_view id, std::uint64_t prev,
                          const std::optional<std::string>& info);

}  // namespace kalvex::incremental::xref
