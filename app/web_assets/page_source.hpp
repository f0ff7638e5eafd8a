#pragma once

#include <string>

#include "app/web_assets/asset_table.hpp"
#include "platform/shell/shell.hpp"

namespace kalvex::web_assets {

// The shell's server of our origin: every request answered from `table`
// (serve_asset), pages with `policy`.
shell::PageSource page_source(AssetTable table, std::string policy);

}  // namespace kalvex::web_assets
