#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/verify/pdf/contents_window.hpp"

namespace kalvex::verify::pdf {

// For each of `windows` (the /Contents values of `file`, in file order),
// whether the signature dictionary around it names a document timestamp:
// "ETSI.RFC3161" or "DocTimeStamp" lies wholly inside its head or its tail.
// The dictionary is not parsed: the head runs back from the value's '<' to
// the nearest "<<" (or 512 bytes when there is none), the tail forward from
// its '>' to the ">>" that closes the dictionary (or the end of the file).
// One pass over the file answers every value, however many there are.
std::vector<bool> doc_timestamp_flags(std::string_view file,
                                      std::span<const ContentsWindow> windows);

}  // namespace kalvex::verify::pdf
