#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "platform/brotli/decompress.hpp"

namespace kalvex::web_assets {

// One file of the web build, stored as a single Brotli stream.
struct AssetRecord {
  std::string_view path;  // from the build's root, beginning with "/"
  ByteView stored;
  std::size_t plain_size;
};

// The read-only table of the web build, compiled into the executable. Records
// are sorted by path; lookups match the path exactly.
class AssetTable {
 public:
  AssetTable(std::span<const AssetRecord> records, std::span<const std::string_view> script_hashes)
      : records_(records), script_hashes_(script_hashes) {}

  const AssetRecord* find(std::string_view path) const;
  // The plain bytes, decompressed anew on every call.
  static std::expected<Bytes, brotli::Error> read(const AssetRecord& record);

  std::span<const AssetRecord> records() const { return records_; }
  // "'sha256-<Base64>'" of the plain bytes of every .js and .mjs file.
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

 private:
  std::span<const AssetRecord> records_;
  std::span<const std::string_view> script_hashes_;
};

// The table of this build: web/dist when it was present, else the small
// built-in pages.
AssetTable embedded_assets();

}  // namespace kalvex::web_assets
