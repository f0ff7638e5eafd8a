#pragma once

#include "base/bytes.hpp"

namespace kalvex::verify::asic {

// Whether an archive comment is one a container may carry: none, or
// "mimetype=" and a media type (type "/" subtype, token characters only).
// Anything else may hold a second document that another reader finds from
// the end of the file.
bool is_container_comment(ByteView comment);

}  // namespace kalvex::verify::asic
