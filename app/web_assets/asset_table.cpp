/*
 * Looks records up by binary search, which relies on their order by path, and decompresses one to
 * its recorded plain size on request.
 */
#include "app/web_assets/asset_table.hpp"

#include <algorithm>

namespace kalvex::web_assets {

const AssetRecord* AssetTable::find(std::string_view path) const {
  const auto it = std::ranges::lower_bound(records_, path, {}, &AssetRecord::path);
  return it != records_.end() && it->path == path ? &*it : nullptr;
}

std::expected<Bytes, brotli::Error> AssetTable::read(const AssetRecord& record) {
  return brotli::decompress(record.stored, record.plain_size);
}

}  // namespace kalvex::web_assets
