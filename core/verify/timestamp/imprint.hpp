#pragma once

#include <span>

#include "base/bytes.hpp"

namespace kalvex::verify::timestamp {

struct ImprintBinding {
  bool algorithm_supported = false;  // the imprint is SHA-256, SHA-384 or SHA-512
  bool binds = false;                // and it is the hash of the data
};

// Whether the token's message imprint is the hash of the data, given as
// pieces hashed in turn. A token whose TSTInfo does not read gives neither.
ImprintBinding imprint_binding(ByteView token, std::span<const ByteView> data);

}  // namespace kalvex::verify::timestamp
