/*
 * Builds one certificate path from a leaf upwards and decides whether it ends at a trust anchor.
 * The anchors are parsed and placed behind the pool as further issuer candidates, then a walk runs
 * over both. Each round tests the newest certificate against the anchors, applies the rules for
 * certificates that are not anchors, then appends an issuer whose key verifies its signature. The
 * first verified issuer is final: the walk does not go back to try another, so the order of the
 * pool can decide the outcome. A trusted and an untrusted end both return the path taken so far.
 */
#include "core/verify/chain/evaluate.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "core/verify/chain/issuer_rules.hpp"
#include "core/verify/chain/name_cn.hpp"
#include "core/verify/cms/cert_signature.hpp"
#include "platform/asn1/time.hpp"
#include "platform/log/log.hpp"

namespace kalvex::verify::chain {
namespace {

constexpr log::Logger kLog{"verify::chain"};

using cms::Certificate;
using cms::CertSigCheck;

struct AnchorKey {
  ByteView subject;
  ByteView spki;
};

// The anchors as given (compared by DER) and the subject and key of those
// that parse; views into `parsed` and the caller's anchors.
struct Anchors {
  // Held by reference, so the caller's vector must outlive this object.
  const std::vector<Bytes>& ders;
  std::vector<Certificate> parsed;
  // Can be shorter than `ders`, since an anchor that does not parse has no entry; do not pair the
  // two by index.
  std::vector<AnchorKey> keys;
};

Anchors read_anchors(const std::vector<Bytes>& ders) {
  Anchors anchors{ders, parse_pool(ders), {}};
  for (const Certificate& cert : anchors.parsed) {
    anchors.keys.push_back({cert.fields().subject, cert.fields().spki});
  }
  return anchors;
}

struct AnchorMatch {
  bool by_der = false;
  bool by_subject = false;
};

// The subject match accepts a self-issued certificate whose DER differs from the anchor's but
// whose name and key are the same, such as a reissued root. A certificate under another issuer's
// name matches by DER alone, so a cross-certificate for an anchor's key does not end the walk
// here.
AnchorMatch anchor_match(const Certificate& cert, const Anchors& anchors) {
  const auto same = [](ByteView a, ByteView b) { return std::ranges::equal(a, b); };
  AnchorMatch match;
  match.by_der =
      std::ranges::any_of(anchors.ders, [&](const Bytes& d) { return same(d, cert.der()); });
  match.by_subject =
      is_self_issued(cert) && std::ranges::any_of(anchors.keys, [&](const AnchorKey& k) {
        return same(k.subject, cert.fields().subject) && same(k.spki, cert.fields().spki);
      });
  return match;
}

CertSigCheck signature_over(const Certificate& issuer, const Certificate& cert) {
  const auto& signature = cert.fields().signature;
  // The first content byte of a BIT STRING counts its unused bits. A signature is whole bytes, so
  // this must be 0, and it is cut off before the check: 00 30 45 is verified as 30 45. Other input
  // counts as not checkable rather than disproven.
  if (signature.content.empty() || signature.content[0] != 0) return CertSigCheck::NotCheckable;
  return cms::verify_cert_signature(issuer, cert.fields().tbs, signature.content.subspan(1),
                                    cert.fields().signature_algorithm);
}

// Returns the codes of ChainResult::leaf_validity. Both bounds are inclusive: for a validity of
// 100 to 200, time 99 gives 1, 100 and 200 give 0, and 201 gives 2. A validity that cannot be read
// also gives 2, so such an issuer is refused.
std::uint8_t validity_at(const Certificate& cert, std::int64_t at) {
  const auto validity = asn1::validity_seconds(cert.fields().validity);
  if (!validity) return 2;
  if (at < validity->not_before) return 1;
  return at > validity->not_after ? 2 : 0;
}

// One walk: the certificates taken so far, the leaf first.
class Walk {
 public:
  Walk(const Certificate& leaf, const std::vector<Certificate>& pool, const Anchors& anchors,
       std::int64_t at)
      : pool_(pool), anchors_(anchors), at_(at), path_{leaf} {}

  ChainResult run() {
    while (true) {
      const Certificate& current = path_.back();
      const std::size_t hop = path_.size();
      const AnchorMatch match = anchor_match(current, anchors_);
      // Tested before may_take, so an anchor is not held to the validity and critical-extension
      // checks there.
      if (match.by_der || match.by_subject) return reached_anchor(match);
      if (!may_take(current)) return untrusted();
      // Such a certificate names itself as issuer, so a search would only look for its own subject
      // again.
      if (is_self_issued(current)) {
        kLog.debug(
            "chain::evaluate: hop {} — {} is self-signed but not a trusted anchor — dead end (this "
            "cert's own root is not in trusted-roots/)",
            hop, name_label(current.fields().subject));
        return untrusted();
      }
      const auto issuer = verified_issuer(current);
      if (!issuer) return untrusted();
      kLog.debug("chain::evaluate: hop {} — {} -> issuer {} ({})", hop,
                 name_label(current.fields().subject), name_label(issuer->fields().subject),
                 "signature verified");
      if (std::ranges::equal(issuer->fields().subject, current.fields().subject))
        return untrusted();
      // This may reallocate path_ and leave `current` dangling, so nothing may use that reference
      // after this line; the next round takes a new one.
      path_.push_back(*issuer);
      // The count includes the leaf. The certificate that brings it to 17 is appended but no
      // longer compared with the anchors, so an anchor has to be met by hop 16. The limit also
      // ends a walk through certificates that issue each other in a circle.
      if (path_.size() == kHopLimit) return untrusted();
    }
  }

 private:
  // The checks on a certificate that is not an anchor: an issuer must be a CA
  // inside its validity that may issue what is below it; no certificate may
  // carry a critical extension this verifier does not read.
  bool may_take(const Certificate& current) {
    const std::size_t hop = path_.size();
    const std::string name = name_label(current.fields().subject);
    // Hop 1 is the leaf: it need not be a CA, and its validity is reported in the result instead
    // of ending the walk.
    if (hop >= 2) {
      if (!is_ca(current)) {
        kLog.warn(
            "chain::evaluate: hop {} — {} was taken as an issuer but is not a CA "
            "(no basicConstraints cA) — chain stops here",
            hop, name);
        return false;
      }
      if (validity_at(current, at_) != 0) {
        kLog.warn(
            "chain::evaluate: hop {} — issuer {} is outside its validity at {} — "
            "chain stops here",
            hop, name, at_);
        return false;
      }
      if (!may_issue(current)) return false;
    }
    if (const auto oid = unknown_critical_extension(current)) {
      kLog.warn(
          "chain::evaluate: hop {} — {} carries an unknown critical extension "
          "(oid={}) — chain stops here",
          hop, name, *oid);
      return false;
    }
    return true;
  }

  bool may_issue(const Certificate& issuer) {
    // The issuer is itself the last entry of path_ and has to be left out: for leaf, A, B with B
    // being judged, `below` is leaf, A.
    const std::vector<Certificate> below(path_.begin(), path_.end() - 1);
    if (const auto refusal = issuing_refusal(issuer, below)) {
      kLog.warn(
          "chain::evaluate: hop {} — issuer {} may not issue this chain: {} — "
          "chain stops here",
          path_.size(), name_label(issuer.fields().subject), *refusal);
      return false;
    }
    return true;
  }

  ChainResult reached_anchor(const AnchorMatch& match) {
    const Certificate& anchor = path_.back();
    const std::size_t hop = path_.size();
    const std::string name = name_label(anchor.fields().subject);
    // At hop 1 the leaf itself is the anchor and has issued nothing on this path, so no issuer
    // rules apply.
    if (hop >= 2) {
      // An anchor that issued the certificate below it is held to an issuer's rules.
      if (!is_ca(anchor)) {
        kLog.warn(
            "chain::evaluate: hop {} — {} is a trusted anchor but not a CA, so "
            "it is trusted only as a leaf — chain stops here",
            hop, name);
        return untrusted();
      }
      if (!may_issue(anchor)) return untrusted();
    }
    kLog.debug(
        "chain::evaluate: hop {} — {} IS a trusted anchor (by_der={} by_subject={}) — "
        "chain trusted",
        hop, name, match.by_der, match.by_subject);
    ChainResult result = finished();
    result.anchor_cn = name_cn(anchor.fields().subject);
    // The default is true and this is the one place that clears it, so every other way out of the
    // walk stays untrusted.
    result.untrusted = false;
    return result;
  }

  // The first pool certificate named as the current one's issuer whose key
  // verifies its signature.
  std::optional<Certificate> verified_issuer(const Certificate& current) {
    const std::size_t hop = path_.size();
    std::size_t candidates = 0, invalid = 0;
    for (const Certificate& candidate : pool_) {
      // Names are compared byte by byte, so the same name written with another string type does
      // not match.
      if (!std::ranges::equal(candidate.fields().subject, current.fields().issuer)) continue;
      ++candidates;
      const CertSigCheck check = signature_over(candidate, current);
      // Several candidates may share the name, for example a CA with an old and a new key, so a
      // failed check only moves on to the next one.
      if (check == CertSigCheck::Valid) return candidate;
      if (check == CertSigCheck::Invalid) ++invalid;
    }
    const std::string name = name_label(current.fields().subject);
    // The log separates three causes: no candidate by name, all candidates disproven, or at least
    // one that could not be checked. With 3 candidates of which 2 are invalid, the last branch
    // reports 1 unchecked.
    if (candidates == 0) {
      kLog.warn(
          "chain::evaluate: hop {} — no issuer found for {} (looking for subject={}); pool has {} "
          "certs with subjects: {} — chain stops here, verdict will be Untrusted",
          hop, name, name_label(current.fields().issuer), pool_.size(), subject_cn(pool_));
    } else if (invalid == candidates) {
      kLog.warn(
          "chain::evaluate: hop {} — {} candidate(s) matched issuer DN for {}, but every one's "
          "signature was cryptographically DISPROVEN (wrong key) — refusing to chain through a "
          "cert "
          "that provably did not sign this one",
          hop, candidates, name);
    } else {
      kLog.warn(
          "chain::evaluate: hop {} — {} candidate(s) matched issuer DN for {}, but no signature "
          "could be verified ({} could not be checked: unsupported algorithm or key) — chain stops "
          "here",
          hop, candidates, name, candidates - invalid);
    }
    return std::nullopt;
  }

  // Copies the DER of each certificate, so the result does not depend on the walk or its inputs.
  ChainResult finished() const {
    ChainResult result;
    for (const Certificate& cert : path_)
      result.path.emplace_back(cert.der().begin(), cert.der().end());
    result.hops = path_.size();
    // Filled in for both endings. An expired leaf can therefore come with a trusted chain, and a
    // caller has to look at both fields.
    result.leaf_validity = validity_at(path_.front(), at_);
    return result;
  }

  ChainResult untrusted() const {
    kLog.warn("chain::evaluate: FINAL — Untrusted after {} hop(s), leaf={}", path_.size(),
              name_label(path_.front().fields().subject));
    return finished();
  }

  const std::vector<Certificate>& pool_;
  const Anchors& anchors_;
  std::int64_t at_;
  // Never empty: it starts with the leaf and only grows, so front() is the leaf and back() the
  // certificate under examination.
  std::vector<Certificate> path_;
};

}  // namespace

std::vector<Certificate> parse_pool(const std::vector<Bytes>& ders) {
  std::vector<Certificate> certs;
  for (const Bytes& der : ders) {
    // Input that does not parse is skipped without a log line, so positions in the result may
    // differ from those in `ders`; evaluate compares the sizes to report it.
    if (auto cert = Certificate::parse(der)) certs.push_back(std::move(*cert));
  }
  return certs;
}

std::vector<std::string> subject_cn(const std::vector<Certificate>& certs) {
  std::vector<std::string> names;
  for (const Certificate& cert : certs) {
    if (auto cn = name_cn(cert.fields().subject)) names.push_back(std::move(*cn));
  }
  return names;
}

ChainResult evaluate(const Certificate& leaf, const std::vector<Bytes>& pool,
                     const std::vector<Bytes>& anchors, std::int64_t at) {
  const Anchors trusted = read_anchors(anchors);
  std::vector<Certificate> candidates = parse_pool(pool);
  // Taken before the anchors are appended, as the log line counts the embedded certificates alone.
  const std::size_t embedded_parsed = candidates.size();
  // Lets the walk reach an anchor that the pool does not contain. Pool certificates come first and
  // so are tried first.
  candidates.insert(candidates.end(), trusted.parsed.begin(), trusted.parsed.end());
  kLog.debug(
      "chain::evaluate: leaf subject={} issuer={}; embedded_ders={} parsed_ok={}; trusted_ders={} "
      "parsed_ok={}",
      name_label(leaf.fields().subject), name_label(leaf.fields().issuer), pool.size(),
      embedded_parsed, anchors.size(), trusted.parsed.size());
  if (trusted.parsed.size() < anchors.size()) {
    kLog.warn(
        "chain::evaluate: {} of {} trusted-root DER file(s) failed to parse as an X.509 "
        "certificate — check trusted-roots/ file contents (must be PEM or DER, not e.g. a PKCS#7 "
        ".p7b bundle or a CRL)",
        anchors.size() - trusted.parsed.size(), anchors.size());
  }
  // The walk keeps references to both locals, which live until run() has returned.
  return Walk(leaf, candidates, trusted, at).run();
}

}  // namespace kalvex::verify::chain
