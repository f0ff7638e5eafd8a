#include "core/verify/timestamp/imprint.hpp"

#include <algorithm>

#include "core/verify/cms/digest_alg.hpp"
#include "core/verify/timestamp/tst_info.hpp"
#include "platform/asn1/der.hpp"

namespace kalvex::verify::timestamp {

ImprintBinding imprint_binding(ByteView token, std::span<const ByteView> data) {
  const auto info = tst_info_policy_and_gentime(token);
  if (!info) return {};
  const auto oid = asn1::oid(info->hash_algorithm);
  const auto alg = oid ? cms::digest_alg_from_oid(*oid) : std::nullopt;
  if (!alg) return {};
  const Bytes digest = cms::hash(*alg, data);
  return {true, std::ranges::equal(digest, info->hashed_message)};
}

}  // namespace kalvex::verify::timestamp
