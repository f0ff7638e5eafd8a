#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "core/verify/xmldsig/referenced_content.hpp"
#include "core/verify/zip/read_entries.hpp"

namespace kalvex::verify::asic {

// The bytes a XAdES reference of the container names: a view of the first
// data file whose name equals `uri` as written. Only plain relative names
// resolve; an empty URI, an address, an absolute or parent path, and any URI
// with "%", "\" or ":" resolve to nothing, so a reference cannot reach a
// signature file, a META-INF entry or a name an unzip tool would write
// elsewhere.
std::optional<xmldsig::ReferencedContent> resolve_asic_uri(
    std::span<const zip::Entry* const> data_files, std::string_view uri);

}  // namespace kalvex::verify::asic
