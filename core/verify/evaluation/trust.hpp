#pragma once

#include <vector>

#include "base/bytes.hpp"

namespace kalvex::verify {

// What an evaluation trusts, as DER certificates.
struct Trust {
  std::vector<Bytes> anchors;      // signer chains and document timestamps
  std::vector<Bytes> tsa_anchors;  // signature timestamps
  std::vector<Bytes> own_seals;    // roots of the organisation's own seal
};

}  // namespace kalvex::verify
