/*
 * Verifies a timestamp token as a CMS message in its own right and sorts the detailed signer
 * result into three outcomes. Once found, the signer certificate is returned whatever the outcome,
 * so a caller can go on to judge its trust.
 */
#include "core/verify/timestamp/integrity.hpp"

#include "core/verify/cms/signed_data.hpp"
#include "core/verify/cms/signer_attributes.hpp"
#include "core/verify/cms/signer_certificate.hpp"
#include "core/verify/cms/signer_verify.hpp"
#include "core/verify/timestamp/tst_info.hpp"
#include "platform/asn1/oids.hpp"

namespace kalvex::verify::timestamp {

TokenCheck token_integrity(ByteView token) {
  const auto signed_data = cms::parse_signed_data(token);
  // Only the first SignerInfo is examined; without one there is no signer to return.
  if (!signed_data || signed_data->signer_infos.empty()) return {};
  const cms::SignerInfo& info = signed_data->signer_infos.front();
  auto signer = cms::signer_certificate(*signed_data, info);
  if (!signer) return {};
  const auto octets = tst_info_octets(token);
  if (!octets) return {TokenIntegrity::Unverifiable, std::move(signer)};
  const Bytes digest = cms::expected_message_digest(info, ByteView(*octets));
  const cms::SignerCheck check =
      cms::verify_signer_full(*signer, info, digest, asn1::oids::kTstInfo, true);
  switch (check.kind) {
    case cms::SignerCheckKind::Valid:
      return {TokenIntegrity::Valid, std::move(signer)};
    case cms::SignerCheckKind::DigestMismatch:
    case cms::SignerCheckKind::SignatureInvalid:
      return {TokenIntegrity::Broken, std::move(signer)};
    // Being unable to check is kept apart from a failed check, so these do not count as Broken.
    case cms::SignerCheckKind::Malformed:
    case cms::SignerCheckKind::Unsupported:
      break;
  }
  return {TokenIntegrity::Unverifiable, std::move(signer)};
}

}  // namespace kalvex::verify::timestamp
