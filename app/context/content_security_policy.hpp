#pragma once

#include <string_view>

namespace kalvex::context {

// The policy of our pages. The scripts' hashes join script-src when a page
// is served. The last four directives close what default-src leaves open:
// plugins, a <base> that moves relative addresses, form posts and frames.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-src 'none'";

}  // namespace kalvex::context
