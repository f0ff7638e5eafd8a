#pragma once

#include <optional>
#include <string>

#include "core/base/bytes.hpp"

namespace kalvex::verify::chain {

// The first commonName (2.5.4.3) of a DER Name whose value is a UTF8String or
// a PrintableString; commonNames of other string types are passed over.
std::optional<std::string> name_cn(ByteView name);

}  // namespace kalvex::verify::chain
