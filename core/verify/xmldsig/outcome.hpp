#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"
#include "core/verify/xmldsig/referenced_content.hpp"
#include "core/verify/xmldsig/signed_document.hpp"

namespace kalvex::verify::xmldsig {

enum class XmlSigStatus {
  Verified = 0,
  ReferenceMismatch = 1,
  SignatureValueInvalid = 2,
  NotSupported = 3,
  StructureError = 4,
};

struct XmlSigOutcome {
  // The first KeyInfo certificate, whatever the status.
  std::optional<cms::Certificate> signer_cert;
  // The KeyInfo certificates after it, DER: candidates for its chain.
  std::vector<Bytes> other_certificates;
  XmlSigStatus status = XmlSigStatus::StructureError;
  std::string detail;  // Turkish, for NotSupported and StructureError
  // With Verified: detached URIs (empty for a Reference without one), then
  // embedded Objects.
  std::vector<std::string> covered;
  // With Verified: the SignedProperties element a reference resolved to and
  // matched, in the checked document's index.
  const Located* signed_properties = nullptr;
};

// The bytes a detached reference names, given its URI as written; none when
// the caller has nothing for it. A Reference without a URI is asked for
// under the empty URI: the one detached document the caller was given.
using ReferenceResolver = std::function<std::optional<ReferencedContent>(std::string_view uri)>;

}  // namespace kalvex::verify::xmldsig
