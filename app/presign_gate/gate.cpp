/*
 * Judges a signer's certificate before signing and only reports the outcome. collect_and_evaluate
 * gathers the anchors, hands the certificate work to a blocking task and waits for it; there
 * evaluate builds the chain, fetches revocation data for its path and lets presign::judge weigh
 * the two together. A task that does not complete and a fetcher that cannot be made both end as
 * RevocationUnavailable, the one verdict that starts the internet probe.
 */
#include "app/presign_gate/gate.hpp"

#include <cstdlib>

#include "app/presign_gate/reachability.hpp"
#include "app/revocation_proxy/http_revocation_fetcher.hpp"
#include "core/revocation/collection.hpp"
#include "core/trust_store/store.hpp"
#include "core/verify/chain/evaluate.hpp"
#include "core/verify/revocation/check_leaf.hpp"
#include "core/verify/roots/builtin.hpp"
#include "platform/log/log.hpp"
#include "platform/runtime/tasks.hpp"

namespace kalvex::presign_gate {
namespace {

using presign::PresignVerdict;

constexpr log::Logger kLog{"presign_gate"};

// The Turkish and EU anchors, then the user's roots; the further public
// roots and the organisation's own seal PKI are not anchors here.
std::vector<Bytes> gate_anchors() {
  std::vector<Bytes> anchors = verify::roots::trusted_root_ders();
  for (auto* more :
       {&verify::roots::eu_trusted_root_ders, &trust_store::load_configured_extra_roots}) {
    for (Bytes& der : more()) anchors.push_back(std::move(der));
  }
  return anchors;
}

// The certificates of the path that parse, for the revocation collection.
std::vector<Bytes> parsed_path(const std::vector<Bytes>& path) {
  std::vector<Bytes> parsed;
  for (const Bytes& der : path) {
    if (verify::cms::Certificate::parse(der)) parsed.push_back(der);
  }
  return parsed;
}

PresignVerdict evaluate(const Bytes& leaf_der, const std::vector<Bytes>& others,
                        const std::vector<Bytes>& anchors, std::int64_t at) {
  // Made before the leaf is parsed, so without an HTTP client even an unreadable certificate gives
  // RevocationUnavailable, not Malformed.
  auto fetcher = revocation_proxy::HttpRevocationFetcher::create();
  if (!fetcher) {
    kLog.warn("presign gate: revocation fetcher init failed: {}",
              revocation::diagnostic(fetcher.error()));
    return PresignVerdict::RevocationUnavailable;
  }
  const auto leaf = verify::cms::Certificate::parse(leaf_der);
  if (!leaf) return PresignVerdict::Malformed;
  const auto chain = verify::chain::evaluate(*leaf, others, anchors, at);
  const auto material = revocation::collect_for_chain(parsed_path(chain.path), *fetcher);
  // Takes the whole path, although the collection saw only the certificates that parse; `at` dates
  // the chain and this check alike.
  const auto status =
      verify::revocation::check_leaf(chain.path, material.crls, material.ocsp_responses, at);
  return presign::judge(status, chain);
}

}  // namespace

GateResult collect_and_evaluate(ByteView leaf, const std::vector<Bytes>& others, std::int64_t at) {
  // Only the variable's presence counts, so an empty value disables the gate too. The verdict then
  // keeps its default, RevocationUnavailable, and says nothing about the certificate.
  if (std::getenv("KALVEX_DISABLE_PRESIGN_GATE") != nullptr) {
    kLog.warn(
        "PRE-SIGN CERTIFICATE GATE DISABLED via KALVEX_DISABLE_PRESIGN_GATE —              "
        "chain/revocation NOT verified; the user will be asked to confirm before              "
        "any signature is produced.");
    GateResult disabled;
    disabled.disabled = true;
    return disabled;
  }
  // The task owns copies, as `leaf` is only a view of the caller's bytes. gate_anchors runs while
  // the captures are built, so on the calling task.
  auto evaluated = runtime::spawn_blocking([leaf = Bytes(leaf.begin(), leaf.end()), others,
                                            anchors = gate_anchors(), at] {
                     return evaluate(leaf, others, anchors, at);
                   }).wait();
  GateResult result;
  result.verdict = evaluated && *evaluated ? **evaluated : PresignVerdict::RevocationUnavailable;
  if (result.verdict == PresignVerdict::RevocationUnavailable) {
    const auto probed = runtime::spawn_blocking(probe_internet_reachable).wait();
    // A probe that does not complete counts as no internet; for other verdicts the field stays
    // empty.
    result.internet_reachable = probed && *probed && **probed;
  }
  kLog.info("presign gate verdict", {{"verdict", presign::verdict_name(result.verdict)}});
  return result;
}

}  // namespace kalvex::presign_gate
