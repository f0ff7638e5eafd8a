/*
 * Decides whether a timestamp signer's certificate is acceptable at a given time. Its key purpose
 * is tested first, so a certificate without the right one is refused before the token is parsed.
 * The certificates embedded in the token are then copied out and given to the chain evaluation
 * along with the caller's roots.
 */
#include "core/verify/timestamp/authority.hpp"

#include <optional>
#include <string_view>

#include "core/verify/chain/evaluate.hpp"
#include "core/verify/cms/embedded_certs.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "platform/asn1/der.hpp"
#include "platform/asn1/oid_match.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::timestamp {
namespace {

constexpr std::string_view kTimeStamping = "1.3.6.1.5.5.7.3.8";

// The key purposes of an extendedKeyUsage value (SEQUENCE OF OID); none when
// it does not decode.
std::optional<std::vector<ByteView>> key_purposes(ByteView value) {
  const auto sequence = asn1::read_one(value);
  if (!sequence || sequence->tag != asn1::tag::kSequence) return std::nullopt;
  std::vector<ByteView> purposes;
  asn1::Reader members(sequence->content);
  while (!members.at_end()) {
    const auto oid = members.next(asn1::tag::kOid);
    // One member that is not an OID voids the list, including the purposes already read.
    if (!oid) return std::nullopt;
    purposes.push_back(oid->content);
  }
  return purposes;
}

// The purposes of the first extendedKeyUsage extension that decodes.
std::optional<std::vector<ByteView>> first_readable_eku(const asn1::CertificateFields& cert) {
  asn1::Reader extensions(cert.extensions);
  while (!extensions.at_end()) {
    const auto extension = extensions.next(asn1::tag::kSequence);
    if (!extension) return std::nullopt;
    asn1::Reader parts(extension->content);
    const auto oid = parts.next(asn1::tag::kOid);
    if (!oid || !asn1::oid_is(oid->content, asn1::oids::kExtendedKeyUsage)) continue;
    // The critical flag is optional in an Extension, so it is stepped over when present to reach
    // the value.
    parts.next_if(asn1::tag::kBoolean);
    const auto value = parts.next(asn1::tag::kOctetString);
    if (!value) continue;
    if (auto purposes = key_purposes(value->content)) return purposes;
  }
  return std::nullopt;
}

bool may_stamp(const cms::Certificate& tsa) {
  const auto purposes = first_readable_eku(tsa.fields());
  // A missing or unreadable extendedKeyUsage counts as a refusal, not as unrestricted use.
  if (!purposes) return false;
  for (const ByteView purpose : *purposes) {
    if (asn1::oid_is(purpose, kTimeStamping)) return true;
  }
  return false;
}

std::vector<Bytes> token_certificates(ByteView token) {
  std::vector<Bytes> ders;
  const auto signed_data = cms::parse_signed_data(token);
  if (!signed_data) return ders;
  for (const cms::Certificate& cert : cms::embedded_certs(*signed_data)) {
    // Copied, because signed_data ends with this function.
    ders.emplace_back(cert.der().begin(), cert.der().end());
  }
  return ders;
}

}  // namespace

bool tsa_chains_to_trusted(const cms::Certificate& tsa, ByteView token,
                           const std::vector<Bytes>& roots, std::int64_t at) {
  if (!may_stamp(tsa)) return false;
  const chain::ChainResult result = chain::evaluate(tsa, token_certificates(token), roots, at);
  // A trusted chain alone is not enough: a nonzero leaf_validity still refuses the certificate.
  return !result.untrusted && result.leaf_validity == 0;
}

}  // namespace kalvex::verify::timestamp
