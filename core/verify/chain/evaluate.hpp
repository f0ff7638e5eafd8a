#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"

namespace kalvex::verify::chain {

// How the walk from a leaf towards an anchor ended.
struct ChainResult {
  std::vector<Bytes> path;  // DER, the leaf first, then each issuer taken
  std::optional<std::string> anchor_cn;
  std::size_t hops = 0;  // certificates in `path` when the walk ended
  bool untrusted = true;
  std::uint8_t leaf_validity = 0;  // 0 valid, 1 not yet valid, 2 expired
};

// The walk ends after this many certificates without a trusted anchor.
inline constexpr std::size_t kHopLimit = 17;

// Walks from `leaf` through `pool` and the anchors, one verified issuer at a
// time, until a certificate is an anchor (by identical DER, or self-issued
// with an anchor's subject and key). `at` is Unix seconds for the leaf's
// validity and the issuers' validity. Never fails; every dead end is logged.
ChainResult evaluate(const cms::Certificate& leaf, const std::vector<Bytes>& pool,
                     const std::vector<Bytes>& anchors, std::int64_t at);

// The certificates that parse, in order.
std::vector<cms::Certificate> parse_pool(const std::vector<Bytes>& ders);

// The subject common names of the certificates, absent ones left out.
std::vector<std::string> subject_cn(const std::vector<cms::Certificate>& certs);

}  // namespace kalvex::verify::chain
