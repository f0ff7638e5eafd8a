#pragma once

#include <vector>

#include "base/bytes.hpp"
#include "core/verify/pdf/signature_instance.hpp"

namespace kalvex::verify::pdf {

// Sets the coverage of every instance of the file `pdf`. Among the signatures
// whose second range ends furthest (short of the end of the file), what
// follows counts as a validation-data revision only when it holds "/DSS" and
// the store `read_dss` gives holds at least one item that decodes as what its
// list promises; without a reader it never does.
void assign_coverage(std::vector<SignatureInstance>& instances, ByteView pdf,
                     const DssReader& read_dss);

// Whether the store holds a certificate, a CRL or an OCSP response (or a bare
// BasicOCSPResponse), each entry cut to the DER element it begins with.
bool has_usable_item(const DssMaterial& dss);

}  // namespace kalvex::verify::pdf
