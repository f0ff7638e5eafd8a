/*
 * Checks a token's message imprint by matching its algorithm OID against three digests and hashing
 * the data with the one that matches.
 */
#include "core/verify/timestamp/imprint.hpp"

#include <algorithm>

#include "core/verify/cms/digest_alg.hpp"
#include "core/verify/timestamp/tst_info.hpp"

namespace kalvex::verify::timestamp {

ImprintBinding imprint_binding(ByteView token, std::span<const ByteView> data) {
  const auto info = tst_info_policy_and_gentime(token);
  if (!info) return {};
  for (const auto alg : {cms::DigestAlg::Sha256, cms::DigestAlg::Sha384, cms::DigestAlg::Sha512}) {
    if (cms::oid_of(alg) == info->hash_algorithm) {
      // Lengths are compared too, so a shortened hash does not bind.
      return {true, std::ranges::equal(cms::hash(alg, data), info->hashed_message)};
    }
  }
  return {};
}

}  // namespace kalvex::verify::timestamp
