#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/shell/shell.hpp"

namespace kalvex::shell::gtk {

// Lets WebKitWebDriver drive `context` (test builds started with
// --automation): each automation session is told the program's name and
// version, and its request for a browsing context gets the view that
// `main_view` gives (made with is-controlled-by-automation), or none while
// that view does not exist.
void allow_automation(WebKitWebContext* context, const ShellSettings::Automation& info,
                      std::function<WebKitWebView*()> main_view);

}  // namespace kalvex::shell::gtk
