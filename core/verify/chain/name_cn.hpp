#pragma once

#include <optional>
#include <string>

#include "base/bytes.hpp"

namespace kalvex::verify::chain {

// The first commonName (2.5.4.3) of an X.509 Name (DER), visiting the RDNs
// and their attributes in order, whose value reads as a UTF8String or a
// PrintableString; commonNames of other string types are passed over. None
// when no commonName reads, or the Name does not decode.
std::optional<std::string> name_cn(ByteView name_der);

// name_cn as log lines print it: Some("Test CA") or None.
std::string name_label(ByteView name_der);

}  // namespace kalvex::verify::chain
