/*
 * Judges the leaf against a set of OCSP responses. The outer loop parses and authenticates each
 * response, and judge_responses then goes through the single answers of one that passed. A
 * revocation travels up through ResponseVerdict and ends both loops, whereas a good answer is
 * gathered across responses and returned only after the last one.
 */
#include "core/verify/revocation/check_leaf_ocsp.hpp"

#include "base/hex.hpp"
#include "core/verify/chain/name_cn.hpp"
#include "core/verify/revocation/cert_id_match.hpp"
#include "core/verify/revocation/ocsp_authenticated.hpp"
#include "core/verify/revocation/path.hpp"
#include "platform/log/log.hpp"

namespace kalvex::verify::revocation {
namespace {

constexpr log::Logger kLog{"verify::revocation"};

// What the SingleResponses of one authenticated response say of the leaf:
// a revocation, or whether a good answer covers the POE.
struct ResponseVerdict {
  // When set, it decides alone: the caller returns it without looking at good.
  std::optional<RevocationStatus> revoked;
  bool good = false;
};

ResponseVerdict judge_responses(std::size_t i, const BasicOcspResponse& response,
                                const LeafAndIssuer& certs, std::int64_t poe) {
  ResponseVerdict verdict;
  for (std::size_t j = 0; j < response.responses.size(); ++j) {
    const SingleResponse& single = response.responses[j];
    // One response can carry answers for several certificates, so each is tied to the leaf by its
    // CertID before its status counts.
    if (!ocsp_cert_id_matches(single.cert_id, certs.leaf, certs.issuer)) {
      kLog.debug(
          "check_leaf_ocsp: response[{}].responses[{}] CertID does not match leaf (wrong "
          "serial/issuer-hash/hash-alg) — skipped",
          i, j);
      continue;
    }
    switch (single.status) {
      case CertStatusKind::Revoked:
        kLog.warn("check_leaf_ocsp: response[{}].responses[{}] says REVOKED at {}", i, j,
                  single.revocation_time);
        // The answer's window is not consulted for a revocation; only the revocation time and the
        // POE go into the status.
        verdict.revoked = revoked_status(single.revocation_time, poe);
        return verdict;
      // Neither sets nor clears good, so a good answer elsewhere still stands.
      case CertStatusKind::Unknown:
        kLog.warn(
            "check_leaf_ocsp: response[{}].responses[{}] responder says UNKNOWN for this CertID "
            "(not authoritative either way)",
            i, j);
        break;
      case CertStatusKind::Good:
        // Good holds only for the period the answer speaks for. Outside it the answer is logged
        // and leaves the verdict as it was, which can end in Unknown but not in a revocation.
        if (single.window.covers(poe)) {
          kLog.debug(
              "check_leaf_ocsp: response[{}].responses[{}] Good, covers POE (thisUpdate={} <= "
              "poe={}+{}, not_superseded)",
              i, j, single.window.this_update, poe, kPoeSlackSeconds);
          verdict.good = true;
        } else {
          kLog.warn(
              "check_leaf_ocsp: response[{}].responses[{}] Good but does NOT cover POE "
              "(thisUpdate={} poe={}+{} not_superseded={}) — does not count",
              i, j, single.window.this_update, poe, kPoeSlackSeconds,
              single.window.not_superseded(poe));
        }
        break;
    }
  }
  return verdict;
}

}  // namespace

RevocationStatus check_leaf_ocsp(const std::vector<Bytes>& path, const std::vector<Bytes>& ocsps,
                                 std::int64_t poe) {
  if (ocsps.empty()) {
    kLog.debug("check_leaf_ocsp: no OCSP material -> NotChecked");
    return RevocationStatus::NotChecked;
  }
  const auto certs = leaf_and_issuer(path);
  if (!certs && certs.error() == PathProblem::NoLeaf) {
    kLog.warn("check_leaf_ocsp: path[0] (leaf) missing/unparseable -> NotChecked");
    return RevocationStatus::NotChecked;
  }
  // The leaf exists but its issuer does not, and without the issuer neither the CertID hashes nor
  // the signatures can be checked, so no response could change this result.
  if (!certs) {
    kLog.warn("check_leaf_ocsp: path[1] (issuer) missing — chain.path had {} entr{} -> Unknown",
              path.size(), entry_suffix(path.size()));
    return RevocationStatus::Unknown;
  }
  kLog.debug("check_leaf_ocsp: {} response(s) to check, leaf_serial={}, issuer={}", ocsps.size(),
             hex::encode(certs->leaf.fields().serial_content),
             chain::name_label(certs->issuer.fields().subject));
  bool good = false;
  for (std::size_t i = 0; i < ocsps.size(); ++i) {
    const auto response = read_ocsp_entry(ocsps[i]);
    if (!response) {
      kLog.warn(
          "check_leaf_ocsp: response[{}] ({} bytes) did not parse as "
          "OCSPResponse/BasicOCSPResponse",
          i, ocsps[i].size());
      continue;
    }
    // Must stay ahead of judge_responses, which does no signature check of its own: without this
    // step an unsigned answer could decide the result.
    if (!ocsp_authenticated(*response, certs->issuer)) {
      kLog.warn(
          "check_leaf_ocsp: response[{}] did NOT authenticate (neither issuer-signed directly nor "
          "a valid issuer-signed OCSP-Signing-EKU delegate) — treated as unverifiable, ignored",
          i);
      continue;
    }
    kLog.debug("check_leaf_ocsp: response[{}] authenticated ok, {} SingleResponse(s)", i,
               response->responses.size());
    const ResponseVerdict verdict = judge_responses(i, *response, *certs, poe);
    if (verdict.revoked) return *verdict.revoked;
    // Good is kept and not returned: if response[0] is good and response[1] says revoked, the
    // return above ends the loop at i = 1 with the revocation.
    good = good || verdict.good;
  }
  if (good) return RevocationStatus::Good;
  kLog.warn(
      "check_leaf_ocsp: FINAL — no authenticated, POE-covering, Good response found among {} "
      "fetched -> Unknown",
      ocsps.size());
  return RevocationStatus::Unknown;
}

}  // namespace kalvex::verify::revocation
