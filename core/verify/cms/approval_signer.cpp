/*
 * Picks the check for an approval signature by the signed attributes it carries, and reports
 * whether one of them binds the signer certificate. Without signed attributes the digest is
 * verified directly; with a version 2 binding the full check covers everything; otherwise the full
 * check runs first and a version 1 hash is compared after it.
 */
#include "core/verify/cms/approval_signer.hpp"

#include <algorithm>

#include "core/verify/cms/signer_attributes.hpp"
#include "core/verify/cms/signer_verify.hpp"
#include "platform/asn1/oids.hpp"
#include "platform/crypto/digest.hpp"

namespace kalvex::verify::cms {

ApprovalCheck verify_approval_signer(const Certificate& signer, const SignerInfo& info,
                                     ByteView expected_digest,
                                     std::string_view expected_content_type, bool ess_required) {
  if (!info.signed_attrs_element) {
    if (expected_content_type != asn1::oids::kData) {
      return {SignerCheck::malformed("no signedAttrs"), false};
    }
    return {verify_signer_without_attrs(signer, info, expected_digest), false};
  }
  // An unusable version 2 attribute also goes this way and does not fall back to version 1. The
  // flag is true even when the check fails, so it means something only beside a valid check.
  if (ess_binding(info).kind != EssBindingKind::Absent) {
    return {verify_signer_full(signer, info, expected_digest, expected_content_type, ess_required),
            true};
  }
  SignerCheck check =
      verify_signer_full(signer, info, expected_digest, expected_content_type, false);
  if (check.kind != SignerCheckKind::Valid) return {std::move(check), false};
  const EssV1Binding v1 = ess_v1_binding(info);
  switch (v1.kind) {
    case EssBindingKind::Absent:
      return {std::move(check), false};
    case EssBindingKind::Unusable:
      // An attribute that is present but unreadable fails when a binding is required, although a
      // missing one does not.
      if (ess_required) {
        return {SignerCheck::malformed("ESS signing-certificate unreadable"), false};
      }
      return {std::move(check), false};
    case EssBindingKind::Bound:
      break;
  }
  if (!std::ranges::equal(crypto::sha1(signer.der()), v1.sha1_hash)) {
    return {SignerCheck::signature_invalid(), true};
  }
  return {std::move(check), true};
}

}  // namespace kalvex::verify::cms
