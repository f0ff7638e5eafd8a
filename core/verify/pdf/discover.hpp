#pragma once

#include <vector>

#include "base/bytes.hpp"
#include "core/verify/pdf/signature_instance.hpp"

namespace kalvex::verify::pdf {

// The signatures of a PDF, found by a byte scan that pairs each /ByteRange
// array with the "/Contents <" value at its gap: candidates of the form
// "/ByteRange [" in file order, then those of the form "/ByteRange[". A pair
// whose ranges do not fit the file, overlap the value or point at anything
// but hex digits is left out; the scan never fails and never reads outside
// the file. The instances' signed content is a pair of views of `pdf`, which
// must outlive them. `read_dss` is asked only when the signature(s) ending
// furthest are followed by "/DSS", to tell a validation-data revision from
// another change.
std::vector<SignatureInstance> discover_signatures(ByteView pdf, const DssReader& read_dss);

// As above without a store reader: a signature followed only by a
// validation-data revision counts as UnmanagedChange. For callers that do
// not use `coverage`.
std::vector<SignatureInstance> discover_signatures(ByteView pdf);

}  // namespace kalvex::verify::pdf
