/*
 * Judges the leaf against a set of CRLs. Each one is parsed, put through usable_crl and only then
 * searched for the leaf's serial; one that fails a step is logged and skipped, so a bad CRL does
 * not hide a later usable one. A listed leaf ends the loop at once, while a good result is only
 * remembered until the remaining CRLs have been seen.
 */
#include "core/verify/revocation/check_leaf_crl.hpp"

#include <algorithm>

#include "base/hex.hpp"
#include "core/verify/chain/name_cn.hpp"
#include "core/verify/revocation/certificate_list.hpp"
#include "core/verify/revocation/crl_scope.hpp"
#include "core/verify/revocation/path.hpp"
#include "core/verify/revocation/signature.hpp"
#include "platform/asn1/extensions.hpp"
#include "platform/log/log.hpp"

namespace kalvex::verify::revocation {
namespace {

constexpr log::Logger kLog{"verify::revocation"};

// Whether CRL k, already read, may speak for the leaf: its issuer is the
// leaf's issuer, `path[1]` may sign CRLs and signed it, and it is complete for
// the leaf. Each refusal is logged.
bool usable_crl(std::size_t k, const CertificateList& crl, const LeafAndIssuer& certs) {
  const asn1::CertificateFields& leaf = certs.leaf.fields();
  // The names are compared as encoded octets, so the same name in another encoding does not match.
  if (!std::ranges::equal(crl.issuer, leaf.issuer)) {
    kLog.debug(
        "check_leaf_crl: crl[{}] issuer={} does not match the leaf's issuer {} — this CRL covers a "
        "DIFFERENT level of the chain (e.g. an intermediate's own revocation status, not the "
        "leaf's), skipped",
        k, chain::name_label(crl.issuer), chain::name_label(leaf.issuer));
    return false;
  }
  // A matching name is not enough: an issuer whose keyUsage leaves out cRLSign may not vouch for a
  // CRL, even with a correct signature.
  if (!asn1::key_usage_allows(certs.issuer.fields(), asn1::KeyUsageBit::CrlSign)) {
    kLog.warn(
        "check_leaf_crl: crl[{}] issuer DN matched but the issuer {} has keyUsage without cRLSign "
        "— skipped",
        k, chain::name_label(certs.issuer.fields().subject));
    return false;
  }
  const auto signature = aligned_signature(crl.signature);
  if (!signature) {
    kLog.warn("check_leaf_crl: crl[{}] signature field empty/unaligned", k);
    return false;
  }
  // The signature covers tbs as it stands in the input, so those bytes are checked and nothing is
  // re-encoded.
  if (!signed_by(certs.issuer, crl.tbs, *signature, crl.signature_algorithm)) {
    kLog.warn(
        "check_leaf_crl: crl[{}] issuer DN matched but signature did NOT authenticate under the "
        "issuer's key (alg oid={}) — skipped",
        k, algorithm_oid(crl.signature_algorithm));
    return false;
  }
  kLog.debug("check_leaf_crl: crl[{}] issuer matched + signature authenticated ok", k);
  // Scope is judged after the signature, so the extensions it reads are already authenticated.
  if (const auto scope = incomplete_for_leaf(crl, leaf)) {
    kLog.warn(
        "check_leaf_crl: crl[{}] issuer matched + signature authenticated but the CRL is not "
        "complete for the leaf: {} — skipped",
        k, *scope);
    return false;
  }
  return true;
}

// Returns a pointer into crl.revoked, valid only while crl lives and its vector is unchanged, or
// nullptr when the serial is not listed. If a serial is listed twice, the first entry is the one
// returned.
const RevokedEntry* entry_for(const CertificateList& crl, ByteView serial) {
  const auto entry = std::ranges::find_if(
      crl.revoked, [&](const RevokedEntry& e) { return std::ranges::equal(e.serial, serial); });
  return entry == crl.revoked.end() ? nullptr : &*entry;
}

}  // namespace

RevocationStatus check_leaf_crl(const std::vector<Bytes>& path, const std::vector<Bytes>& crls,
                                std::int64_t poe) {
  if (crls.empty()) {
    kLog.debug("check_leaf_crl: no CRL material -> NotChecked");
    return RevocationStatus::NotChecked;
  }
  const auto certs = leaf_and_issuer(path);
  // Without a leaf there is nothing to ask about, hence NotChecked. A leaf without its issuer is a
  // question that cannot be settled, hence Unknown below, which check_leaf ranks above NotChecked.
  if (!certs && certs.error() == PathProblem::NoLeaf) {
    kLog.warn("check_leaf_crl: path[0] (leaf) missing/unparseable -> NotChecked");
    return RevocationStatus::NotChecked;
  }
  if (!certs) {
    kLog.warn("check_leaf_crl: path[1] (issuer) missing — chain.path had {} entr{} -> Unknown",
              path.size(), entry_suffix(path.size()));
    return RevocationStatus::Unknown;
  }
  const ByteView leaf_serial = certs->leaf.fields().serial_content;
  kLog.debug("check_leaf_crl: {} CRL(s) to check, leaf_issuer={}", crls.size(),
             chain::name_label(certs->leaf.fields().issuer));
  bool good = false;
  for (std::size_t k = 0; k < crls.size(); ++k) {
    const auto crl = read_certificate_list(crls[k]);
    if (!crl) {
      kLog.warn("check_leaf_crl: crl[{}] ({} bytes) did not parse as CertificateList", k,
                crls[k].size());
      continue;
    }
    if (!usable_crl(k, *crl, *certs)) continue;
    // The listing is looked at before the window: a revocation in an authenticated CRL counts even
    // when that CRL does not cover the POE.
    if (const RevokedEntry* entry = entry_for(*crl, leaf_serial)) {
      kLog.warn("check_leaf_crl: crl[{}] lists the leaf (serial={}) as REVOKED at {}", k,
                hex::encode(leaf_serial), entry->revocation_date);
      return revoked_status(entry->revocation_date, poe);
    }
    if (crl->window.covers(poe)) {
      kLog.debug(
          "check_leaf_crl: crl[{}] covers POE (thisUpdate={} <= poe={}+{}), leaf not listed as "
          "revoked -> Good",
          k, crl->window.this_update, poe, kPoeSlackSeconds);
      // No return here, as a later CRL may still list the leaf: if crl[0] is good and crl[1] lists
      // it, the result is the revoked status from crl[1].
      good = true;
    } else {
      kLog.warn(
          "check_leaf_crl: crl[{}] matched + authenticated but does NOT cover POE (thisUpdate={} "
          "poe={}+{} not_superseded={}) — does not count toward Good",
          k, crl->window.this_update, poe, kPoeSlackSeconds, crl->window.not_superseded(poe));
    }
  }
  if (good) return RevocationStatus::Good;
  kLog.warn(
      "check_leaf_crl: FINAL — no authenticated, POE-covering CRL issued by the leaf's own issuer "
      "found among {} fetched -> Unknown",
      crls.size());
  return RevocationStatus::Unknown;
}

}  // namespace kalvex::verify::revocation
