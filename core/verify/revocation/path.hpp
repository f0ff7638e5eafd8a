#pragma once

#include <expected>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"

namespace kalvex::verify::revocation {

// The leaf judged and its issuer, the first two certificates of a path.
struct LeafAndIssuer {
  cms::Certificate leaf;
  cms::Certificate issuer;
};

enum class PathProblem {
  NoLeaf,    // the path is empty or its first entry is no certificate
  NoIssuer,  // the path has one entry, or its second is no certificate
};

std::expected<LeafAndIssuer, PathProblem> leaf_and_issuer(const std::vector<Bytes>& path);

// "y" for one entry, else "ies", as the log lines spell "entr{}".
inline const char* entry_suffix(std::size_t count) { return count == 1 ? "y" : "ies"; }

}  // namespace kalvex::verify::revocation
