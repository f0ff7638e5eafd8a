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
// "app.edit-<name>" and call `on_edit`. Shortcuts are shown, not registered
// as accelerators, so their keys reach the page first. Called on the main
// loop while the application runs.
void install_menu_bar(GtkApplication* application, const MenuBar& bar, MenuHandler on_click,
                      EditRunner on_edit);

// Activates the enabled menu item whose shown shortcut `event` is; true when
// there is one. For a key that the page and its view left unhandled: the web
// view has no binding of its own for some of them (Ctrl+Z, Ctrl+Shift+Z).
bool activate_shown_shortcut(GtkApplication* application, const GdkEventKey& event);

}  // namespace kalvex::shell::gtk
