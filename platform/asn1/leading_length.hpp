#pragma once

#include <cstddef>
#include <optional>

#include "base/bytes.hpp"

namespace kalvex::asn1 {

// The total length (header and value) that the element at the start of
// `input` declares: a short-form length, or a long form with one to four
// length octets that are all present. None for shorter input, an indefinite
// length or a longer length field. The total is not checked against the input,
// so callers can tell a padded buffer from a truncated one.
std::optional<std::size_t> leading_tlv_length(ByteView input);

// The element `input` begins with when the input runs on behind it (such as
// the zero padding of a PDF /Contents value); otherwise the whole input.
ByteView leading_element(ByteView input);

}  // namespace kalvex::asn1
