#pragma once

#include <gtk/gtk.h>

#include "platform/runtime/oneshot.hpp"
#include "platform/shell/shell.hpp"

namespace kalvex::shell::gtk {

// Shows the desktop's own file dialog for `dialog` over `parent` (none: no
// parent) without blocking the main loop; the choice goes to `reply` when
// the user answers (no paths when cancelled). Main thread only.
void show_file_chooser(GtkWindow* parent, const FileDialog& dialog,
                       runtime::OneShot<DialogChoice>::Sender reply);

}  // namespace kalvex::shell::gtk
