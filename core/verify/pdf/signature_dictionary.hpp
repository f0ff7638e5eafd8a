#pragma once

#include <cstddef>
#include <string_view>

namespace kalvex::verify::pdf {

// Whether the signature dictionary around a /Contents value from `start` (the
// '<') to `end` (the '>') names a document timestamp ("ETSI.RFC3161" or
// "DocTimeStamp"). The dictionary is not parsed: the head runs back from the
// value to the nearest "<<" (or 512 bytes when there is none) and the tail
// forward to the ">>" that closes the dictionary (or the end of the file).
bool names_doc_timestamp(std::string_view file, std::size_t start, std::size_t end);

}  // namespace kalvex::verify::pdf
