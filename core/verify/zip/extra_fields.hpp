#pragma once

#include <string>

#include "base/bytes.hpp"
#include "core/verify/zip/error.hpp"

namespace kalvex::verify::zip {

// The extra-field block of a local or central header: a row of (id, size,
// data) fields that fills the block exactly. Extractors take the name of an
// Info-ZIP Unicode Path field (0x7075) over the stored one, so such a field
// must name exactly the stored name; `name` is the decoded name for the text.
Result<void> check_extra_fields(ByteView block, ByteView stored_name, const std::string& name);

}  // namespace kalvex::verify::zip
