#pragma once

#include <array>
#include <cstdint>

#include "base/bytes.hpp"
#include "core/incremental/error.hpp"

namespace kalvex::incremental {

// A revision holding an invisible document timestamp field on the first page,
// its byte range filled in and its /Contents (16384 bytes) still zeros.
struct DocTimestampRevision {
  Bytes pdf;
  std::uint64_t contents_offset = 0;      // the "<"
  std::uint64_t contents_len = 0;         // 32770
  std::array<std::uint8_t, 32> digest{};  // SHA-256 over the byte ranges
};

Result<DocTimestampRevision> build_doctimestamp_revision(ByteView input);

}  // namespace kalvex::incremental
