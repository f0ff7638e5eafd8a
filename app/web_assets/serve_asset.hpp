#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/web_assets/asset_table.hpp"
#include "base/bytes.hpp"
#include "platform/brotli/decompress.hpp"

namespace kalvex::web_assets {

struct ServedAsset {
  std::string path;  // the record served, after the fallbacks
  std::string content_type;
  std::optional<std::string> content_security_policy;  // pages only
  Bytes body;
};

// Answers one request of a window for `path` under our origin. A path that
// names no file falls back to path + ".html", path + "/index.html", then
// "/index.html", which every table has, so every request is answered. Pages
// (".html") carry `policy` with the table's script hashes in script-src.
std::expected<ServedAsset, brotli::Error> serve_asset(const AssetTable& table,
                                                      std::string_view policy,
                                                      std::string_view path);

}  // namespace kalvex::web_assets
