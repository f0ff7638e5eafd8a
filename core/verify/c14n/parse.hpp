#pragma once

#include "base/bytes.hpp"
#include "core/verify/c14n/element.hpp"
#include "core/verify/c14n/parse_error.hpp"

namespace kalvex::verify::c14n {

// Reads one well-formed UTF-8 document into a tree: comments, the XML and the
// document type declaration are dropped, nothing is fetched or expanded.
ParseResult<Document> parse(ByteView bytes);

}  // namespace kalvex::verify::c14n
