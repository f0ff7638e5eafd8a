/*
 * Judges the signature timestamp attached to one signer of a CMS. The token is extracted with the
 * signature value it should cover, and its TSTInfo supplies the time and policy. Integrity,
 * imprint and authority are then weighed in that order, and the first to fail decides the status.
 * The time and imprint flags are filled in whatever the status.
 */
#include "core/verify/timestamp/signature_timestamp.hpp"

#include "base/time.hpp"
#include "core/verify/timestamp/authority.hpp"
#include "core/verify/timestamp/gentime.hpp"
#include "core/verify/timestamp/imprint.hpp"
#include "core/verify/timestamp/integrity.hpp"
#include "core/verify/timestamp/token.hpp"
#include "core/verify/timestamp/tst_info.hpp"

namespace kalvex::verify::timestamp {

bool proves_existence(TimestampStatus status) {
  return status == TimestampStatus::Trusted ||
         status == TimestampStatus::IntegrityValidUntrustedAuthority;
}

std::optional<TimestampInfo> detect_signature_timestamp_at_with(
    ByteView cms_der, std::size_t index, const std::vector<Bytes>& tsa_roots) {
  const auto token = extract_token_at(cms_der, index);
  if (!token) return std::nullopt;
  TimestampInfo info;
  if (const auto tst = tst_info_policy_and_gentime(token->token)) {
    info.gen_time = tst->gen_time;
    info.policy_oid = tst->policy;
  }
  // If the TSTInfo did not read, gen_time is still empty and gives no time here.
  info.poe_unix = gentime_to_unix(info.gen_time);
  const ByteView signature = token->signature;
  const ImprintBinding imprint = imprint_binding(token->token, {&signature, 1});
  info.imprint_algorithm_supported = imprint.algorithm_supported;
  info.imprint_binds_signature = imprint.binds;
  const TokenCheck check = token_integrity(token->token);
  if (check.integrity == TokenIntegrity::Unverifiable) {
    info.status = TimestampStatus::Unverifiable;
  } else if (check.integrity == TokenIntegrity::Broken) {
    info.status = TimestampStatus::Broken;
  } else if (!imprint.binds) {
    info.status = TimestampStatus::NotBinding;
  } else {
    const std::int64_t at = info.poe_unix.value_or(time::unix_seconds(time::system_now()));
    // The signer can be dereferenced because token_integrity returns Valid only together with a
    // certificate.
    info.status = tsa_chains_to_trusted(*check.signer, token->token, tsa_roots, at)
                      ? TimestampStatus::Trusted
                      : TimestampStatus::IntegrityValidUntrustedAuthority;
  }
  return info;
}

}  // namespace kalvex::verify::timestamp
