#pragma once

#include "platform/shell/menu.hpp"

namespace kalvex::menu {

// The native menu bar in bar order: the first submenu of the application's
// table, "Düzenle" (the platform's editing actions), then the rest of the
// table. Item ids are the ones the page's own menu bar uses.
shell::MenuBar menu_bar();

}  // namespace kalvex::menu
