#pragma once

#include <string_view>
#include <utility>

#include "base/bytes.hpp"
#include "core/verify/c14n/element.hpp"
#include "core/verify/c14n/parse_error.hpp"

namespace kalvex::verify::c14n {

// Reads one well-formed UTF-8 document into a tree: comments, the XML and the
// document type declaration are dropped, nothing is fetched or expanded.
ParseResult<Document> parse(ByteView bytes);

// (prefix, local) at the first colon; no colon gives an empty prefix.
std::pair<std::string_view, std::string_view> split_qname(std::string_view name);

}  // namespace kalvex::verify::c14n
