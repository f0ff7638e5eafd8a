#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "core/verify/cms/certificate.hpp"

namespace kalvex::verify::xmldsig {

enum class XmlSigStatus {
  Verified = 0,
  ReferenceMismatch = 1,
  SignatureValueInvalid = 2,
  NotSupported = 3,
  StructureError = 4,
};

struct XmlSigOutcome {
  std::optional<cms::Certificate>
      signer_cert;  // the first KeyInfo certificate, whatever the status
  XmlSigStatus status = XmlSigStatus::StructureError;
  std::string detail;                // Turkish, for NotSupported and StructureError
  std::vector<std::string> covered;  // with Verified: detached URIs, then embedded Objects
};

// The bytes a detached reference names, given its URI as written; none when
// the caller has nothing for it.
using ReferenceResolver = std::function<std::optional<Bytes>(std::string_view uri)>;

}  // namespace kalvex::verify::xmldsig
