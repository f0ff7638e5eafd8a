#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/shell/shell.hpp"
#include "platform/shell/view_hub.hpp"

namespace kalvex::shell::gtk {

// The web context every view of the process shares: website data (our
// origin's local storage) kept under the user's XDG data and cache folders in
// a folder named by the application id, and our scheme, registered secure
// (so the page has crypto.subtle and randomUUID) and CORS-enabled (module
// scripts and workers). Requests of our origin are answered by `pages`,
// except a large reply's one-time fetch, which the hub answers once.
// The returned reference is the caller's; `pages` and `hub` must outlive it.
WebKitWebContext* make_web_context(const std::string& application_id, const PageSource& pages,
                                   ViewHub& hub);

}  // namespace kalvex::shell::gtk
