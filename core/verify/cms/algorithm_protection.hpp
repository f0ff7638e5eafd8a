#pragma once

#include "core/verify/cms/signed_data.hpp"

namespace kalvex::verify::cms {

enum class AlgorithmProtection {
  Absent,      // no CMS algorithm-protection signed attribute
  Matches,     // it names the SignerInfo's digest and signature algorithms
  Differs,     // it names others, or a MAC algorithm
  Unreadable,  // it is not a CMSAlgorithmProtection
};

// The CMS algorithm-protection attribute (RFC 6211) against the SignerInfo's
// own algorithms. Parameters compare by their encoding, NULL and absent alike.
AlgorithmProtection algorithm_protection(const SignerInfo& info);

}  // namespace kalvex::verify::cms
