/*
 * Binds a table and a policy into one callable, which answers each request through serve_asset and
 * turns its result into the shell's types; a brotli error becomes its display text.
 */
#include "app/web_assets/page_source.hpp"

#include "app/web_assets/serve_asset.hpp"

namespace kalvex::web_assets {

shell::PageSource page_source(AssetTable table, std::string policy) {
  return [table, policy = std::move(policy)](
             std::string_view path) -> std::expected<shell::WebResource, std::string> {
    // `policy` lives in the closure because serve_asset only takes a view of it.
    auto served = serve_asset(table, policy, path);
    if (!served) return std::unexpected(brotli::display(served.error()));
    return shell::WebResource{
        .content_type = std::move(served->content_type),
        .body = std::move(served->body),
        .content_security_policy = std::move(served->content_security_policy)};
  };
}

}  // namespace kalvex::web_assets
