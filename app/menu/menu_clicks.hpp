#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/shell/shell.hpp"

namespace kalvex::menu {

// What a chosen item does: the help page and the log folder open through the
// system opener, "dosya.cikis" ends the application with 0, every other id
// becomes the event "menu:<id with '.' as '_'>" to every window of the page.
// Failures are not shown; a log folder that cannot be opened is logged.
void handle_menu_event(shell::Shell& shell, std::string_view id);

// Builds the menu bar and routes its clicks to handle_menu_event; once, from
// the setup step.
std::expected<void, std::string> install(shell::Shell& shell);

}  // namespace kalvex::menu
