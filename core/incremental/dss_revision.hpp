#pragma once

#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/incremental/error.hpp"

namespace kalvex::incremental {

// What a document security store revision adds.
struct DssContent {
  std::vector<Bytes> certs, crls, ocsps;  // DER, in store order
  std::vector<std::string> vri_keys;      // upper-case hex SHA-1 of each signature's CMS
};

// Appends the store behind `input`. A store already in the file is merged:
// its streams and /VRI entries stay, and only material it does not already
// hold (by bytes) is added. Inputs whose last section is a cross-reference
// stream are refused.
Result<Bytes> build_dss_revision(ByteView input, const DssContent& content);

inline constexpr std::string_view kDssNeedsClassicXref =
    "input uses a cross-reference stream; /DSS append needs a classic xref table";

}  // namespace kalvex::incremental
