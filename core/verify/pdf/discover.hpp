#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/base/bytes.hpp"

namespace kalvex::verify::pdf {

// The length of the DER element `bytes` begin with (short form, or 1 to 4
// long-form length octets), not checked against the input; none otherwise.
std::optional<std::size_t> leading_tlv_len(ByteView bytes);

// A signature found by a byte scan for /ByteRange arrays and /Contents windows.
struct SignatureInstance {
  std::uint64_t a = 0, b = 0, c = 0, d = 0;  // the byte range
  Bytes cms_der;                             // the window's bytes, cut to their DER element
  bool is_doc_timestamp = false;             // ETSI.RFC3161 or DocTimeStamp in the dictionary
};

// In file order of their byte-range arrays; empty when there are none.
std::vector<SignatureInstance> discover_signatures(ByteView pdf);

}  // namespace kalvex::verify::pdf
