#pragma once

#include <string_view>

#include "core/verify/cms/certificate.hpp"
#include "core/verify/cms/signed_data.hpp"
#include "core/verify/cms/signer_check.hpp"

namespace kalvex::verify::cms {

// The check of an approval signature and whether a signed attribute binds
// its signer certificate.
struct ApprovalCheck {
  SignerCheck check;
  bool signer_bound = false;
};

// verify_signer_full for the approval signatures of PDF and CAdES files, in
// the forms other tools write as well. Without signed attributes the
// signature covers the content digest itself (the content type must then be
// id-data). Without signing-certificate-v2, a signing-certificate attribute
// of version 1 binds the signer by its SHA-1 hash; without either the signer
// is only named by the SignerInfo's sid and stays unbound, which is not a
// failure here even when `ess_required`. A binding attribute that names
// another certificate fails as in verify_signer_full.
ApprovalCheck verify_approval_signer(const Certificate& signer, const SignerInfo& info,
                                     ByteView expected_digest,
                                     std::string_view expected_content_type, bool ess_required);

}  // namespace kalvex::verify::cms
