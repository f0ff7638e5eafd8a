/*
 * Asks the OCSP half and the CRL half separately about the same path and time, then reduces the
 * two answers to one by a fixed ranking.
 */
#include "core/verify/revocation/check_leaf.hpp"

#include "core/verify/revocation/check_leaf_crl.hpp"
#include "core/verify/revocation/check_leaf_ocsp.hpp"
#include "platform/log/log.hpp"

namespace kalvex::verify::revocation {
namespace {

constexpr log::Logger kLog{"verify::revocation"};

}  // namespace

RevocationStatus check_leaf(const std::vector<Bytes>& path, const std::vector<Bytes>& crls,
                            const std::vector<Bytes>& ocsps, std::int64_t poe) {
  const RevocationStatus ocsp = check_leaf_ocsp(path, ocsps, poe);
  const RevocationStatus crl = check_leaf_crl(path, crls, poe);
  kLog.debug("revocation::check_leaf: ocsp={} crl={} -> combining", status_name(ocsp),
             status_name(crl));
  // The list is the ranking, strongest first: with ocsp Good and crl RevokedAfterPoe, the second
  // round matches and the Good round is not reached.
  for (const RevocationStatus first :
       {RevocationStatus::RevokedBeforePoe, RevocationStatus::RevokedAfterPoe,
        RevocationStatus::Good, RevocationStatus::Unknown}) {
    if (ocsp == first || crl == first) return first;
  }
  return RevocationStatus::NotChecked;
}

}  // namespace kalvex::verify::revocation
