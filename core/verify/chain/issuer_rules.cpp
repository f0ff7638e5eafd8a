/*
 * Answers the questions a chain walk asks about a certificate, from its names and extensions
 * alone; signatures, dates and anchors are not looked at here. The two functions that return an
 * optional text use it for the objection, so an empty result means the certificate may be taken.
 */
#include "core/verify/chain/issuer_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/asn1/extensions.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::chain {
namespace {

constexpr std::array<std::string_view, 9> kKnownExtensions = {
    asn1::oids::kBasicConstraints,
    asn1::oids::kKeyUsage,
    asn1::oids::kExtendedKeyUsage,
    "2.5.29.32",  // certificatePolicies
    "2.5.29.17",  // subjectAltName
    "2.5.29.18",  // issuerAltName
    asn1::oids::kSubjectKeyIdentifier,
    "2.5.29.35",          // authorityKeyIdentifier
    "1.3.6.1.5.5.7.1.3",  // qcStatements
};

}  // namespace

bool is_self_issued(const cms::Certificate& cert) {
  return std::ranges::equal(cert.fields().issuer, cert.fields().subject);
}

bool is_ca(const cms::Certificate& cert) {
  const auto constraints = asn1::basic_constraints(cert.fields());
  return constraints && constraints->ca;
}

std::optional<std::string> unknown_critical_extension(const cms::Certificate& cert) {
  for (const std::string& oid : asn1::critical_extension_oids(cert.fields())) {
    if (std::ranges::find(kKnownExtensions, oid) == kKnownExtensions.end()) return oid;
  }
  return std::nullopt;
}

std::optional<std::string> issuing_refusal(const cms::Certificate& issuer,
                                           const std::vector<cms::Certificate>& below) {
  if (!asn1::key_usage_allows(issuer.fields(), asn1::KeyUsageBit::KeyCertSign)) {
    return std::string("its keyUsage lacks keyCertSign");
  }
  const auto constraints = asn1::basic_constraints(issuer.fields());
  // With fewer than two certificates below there is at most the leaf, which even a limit of 0
  // permits. The size check also keeps begin() + 1 below within range.
  if (!constraints || !constraints->path_len || below.size() < 2) return std::nullopt;
  // The leaf is not an intermediate, nor are self-issued certificates.
  const auto intermediates = static_cast<std::uint64_t>(
      std::count_if(below.begin() + 1, below.end(),
                    [](const cms::Certificate& c) { return !is_self_issued(c); }));
  // For leaf, A, B below the issuer, with B self-issued, the count is 1: a limit of 0 refuses and
  // a limit of 1 allows.
  if (intermediates > *constraints->path_len) {
    return fmt::format("its pathLenConstraint {} allows fewer than the {} intermediate(s) below it",
                       *constraints->path_len, intermediates);
  }
  return std::nullopt;
}

}  // namespace kalvex::verify::chain
