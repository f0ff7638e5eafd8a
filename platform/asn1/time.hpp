#pragma once

#include <cstdint>
#include <optional>

#include "platform/asn1/der.hpp"

namespace kalvex::asn1 {

// Unix seconds of a DER UTCTime (YYMMDDHHMMSSZ, years 1950-2049) or
// GeneralizedTime (YYYYMMDDHHMMSSZ, with an optional fraction that is
// dropped). None for any other tag or form, or a date that does not exist.
std::optional<std::int64_t> unix_seconds(const Element& time);

// notBefore and notAfter of a certificate's Validity (its content octets),
// as Unix seconds.
struct ValiditySeconds {
  std::int64_t not_before = 0;
  std::int64_t not_after = 0;
};
std::optional<ValiditySeconds> validity_seconds(ByteView validity);

}  // namespace kalvex::asn1
