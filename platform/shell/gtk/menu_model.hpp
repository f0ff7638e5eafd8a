#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/shell/menu.hpp"

namespace kalvex::shell::gtk {

// Runs an editing action on the page that has the focus.
using EditRunner = std::function<void(EditAction action)>;

// Sets `bar` as the application's menu bar: a GMenu (separators start a new
// section) whose items name one GAction each on the application. Table items
// are "app.item-<n>" and call `on_click` with their id; editing items are
// "app.edit-<name>" and call `on_edit`. Shortcuts are shown, not registered.
// Called on the main loop while the application runs.
void install_menu_bar(GtkApplication* application, const MenuBar& bar, MenuHandler on_click,
                      EditRunner on_edit);

}  // namespace kalvex::shell::gtk
