#pragma once

#include "base/bytes.hpp"

namespace kalvex::presign {

// Whether a certificate is a Turkish qualified signature certificate: it has
// a qcStatements extension (content not examined) and a subject serialNumber
// whose value bytes, whatever their string type, are exactly 11 ASCII digits
// (a Turkish identity number). False for bytes that are not a certificate.
bool is_tr_qualified_nes(ByteView der);

}  // namespace kalvex::presign
