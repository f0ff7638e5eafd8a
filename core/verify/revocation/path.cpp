/*
 * Parses the first two entries of a certificate path. The leaf is settled before the length is
 * tested, so a path holding one unreadable entry reports NoLeaf, not NoIssuer.
 */
#include "core/verify/revocation/path.hpp"

namespace kalvex::verify::revocation {

std::expected<LeafAndIssuer, PathProblem> leaf_and_issuer(const std::vector<Bytes>& path) {
  if (path.empty()) return std::unexpected(PathProblem::NoLeaf);
  auto leaf = cms::Certificate::parse(path[0]);
  if (!leaf) return std::unexpected(PathProblem::NoLeaf);
  if (path.size() < 2) return std::unexpected(PathProblem::NoIssuer);
  auto issuer = cms::Certificate::parse(path[1]);
  if (!issuer) return std::unexpected(PathProblem::NoIssuer);
  return LeafAndIssuer{std::move(*leaf), std::move(*issuer)};
}

}  // namespace kalvex::verify::revocation
