#pragma once

#include <string_view>

#include "base/bytes.hpp"

namespace kalvex::web_assets {

// The type a file is served with: recognised by its leading bytes where they
// carry a signature (never for .svg, whose text has none), else by the
// path's extension; an unknown extension is served as a page.
std::string_view content_type_for(std::string_view path, ByteView body);

}  // namespace kalvex::web_assets
