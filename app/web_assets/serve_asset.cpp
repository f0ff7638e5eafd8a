/*
 * Turns a requested path into a response in three steps: pick a record, read its body, then derive
 * the headers from both. A read failure ends the request with its brotli error.
 */
#include "app/web_assets/serve_asset.hpp"

#include "app/web_assets/content_security_policy.hpp"
#include "app/web_assets/content_type.hpp"

namespace kalvex::web_assets {

namespace {

constexpr std::string_view kMainPage = "/index.html";

const AssetRecord& record_for(const AssetTable& table, std::string_view path) {
  // Both strings are named locals because the candidates are views into them. For "/docs" the
  // order is "/docs", "/docs.html", "/docs/index.html", and the first hit wins.
  const std::string as_page = std::string(path) + ".html";
  const std::string as_folder = std::string(path) + kMainPage.data();
  for (const std::string_view candidate :
       {path, std::string_view(as_page), std::string_view(as_folder)}) {
    if (const AssetRecord* record = table.find(candidate)) return *record;
  }
  // Dereferenced unchecked, so the table must hold kMainPage.
  return *table.find(kMainPage);
}

}  // namespace

std::expected<ServedAsset, brotli::Error> serve_asset(const AssetTable& table,
                                                      std::string_view policy,
                                                      std::string_view path) {
  const AssetRecord& record = record_for(table, path);
  auto body = AssetTable::read(record);
  if (!body) return std::unexpected(body.error());

  // Braced initialisers run in order, so the content type is worked out before `body` is moved
  // from.
  ServedAsset served{.path = std::string(record.path),
                     .content_type = std::string(content_type_for(record.path, *body)),
                     .content_security_policy = std::nullopt,
                     .body = std::move(*body)};
  // Tests the record's path, so "/docs" served from "/docs.html" still gets the policy.
  if (record.path.ends_with(".html")) {
    served.content_security_policy = with_script_sources(policy, table.script_hashes());
  }
  return served;
}

}  // namespace kalvex::web_assets
