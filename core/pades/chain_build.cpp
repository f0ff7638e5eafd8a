/*
 * Orders a loose pool of certificates into a path from the signer upward by matching each issuer
 * name to a subject name. Names alone are compared; no signature or validity period is checked
 * here.
 */
#include "core/pades/chain_build.hpp"

#include <algorithm>

#include "platform/asn1/certificate.hpp"

namespace kalvex::pades::chain_build {
namespace {

constexpr int kMaxIssuers = 16;

// Owns copies of the names, while `cert` points into the caller's pool.
struct Candidate {
  Bytes subject, issuer;
  const Bytes* cert;
};

}  // namespace

std::optional<std::pair<Bytes, Bytes>> subject_issuer_der(ByteView cert) {
  auto fields = asn1::parse_certificate(cert);
  if (!fields) return std::nullopt;
  return std::pair{Bytes(fields->subject.begin(), fields->subject.end()),
                   Bytes(fields->issuer.begin(), fields->issuer.end())};
}

std::vector<Bytes> build_signer_chain(ByteView signer_cert, const std::vector<Bytes>& pool) {
  std::vector<Bytes> chain{Bytes(signer_cert.begin(), signer_cert.end())};
  const auto signer = subject_issuer_der(signer_cert);
  if (!signer) return chain;
  const auto& [signer_subject, signer_issuer] = *signer;

  std::vector<Candidate> candidates;
  for (const Bytes& cert : pool) {
    auto names = subject_issuer_der(cert);
    // Leaves out unparsable certificates and those with the signer's own subject, which covers a
    // copy of the signer in the pool.
    if (!names || names->first == signer_subject) continue;
    candidates.push_back(Candidate{std::move(names->first), std::move(names->second), &cert});
  }
  // `seen` and `issuer` point into `candidates`, which must not grow from here on.
  std::vector<const Bytes*> seen{&signer_subject};
  if (signer_subject == signer_issuer) return chain;

  const Bytes* issuer = &signer_issuer;
  for (int step = 0; step < kMaxIssuers && !candidates.empty(); ++step) {
    const auto match = std::ranges::find(candidates, *issuer, &Candidate::subject);
    if (match == candidates.end()) break;
    const bool loop =
        std::ranges::any_of(seen, [&](const Bytes* s) { return *s == match->subject; });
    // If B is issued by C and C by B, the chain ends as signer, B, C when B comes up again.
    if (loop) break;
    chain.push_back(*match->cert);
    seen.push_back(&match->subject);
    if (match->subject == match->issuer) break;
    issuer = &match->issuer;
  }
  return chain;
}

}  // namespace kalvex::pades::chain_build
