#pragma once

#include "base/bytes.hpp"

namespace kalvex::verify::format {

// The DER of a CMS file: a valid UTF-8 file holding CMS or PKCS #7 armour is
// read as PEM wherever the armour starts (the lines after the first
// "-----BEGIN" line up to the first "-----END" line, trimmed, as strict
// standard Base64); anything else, and armour that does not decode, is
// returned as it is. Always a new buffer.
Bytes cms_to_der(ByteView file);

}  // namespace kalvex::verify::format
