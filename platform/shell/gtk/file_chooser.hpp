#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "platform/shell/shell.hpp"

namespace kalvex::shell::gtk {

// What a file dialog answers: the choice (no paths when cancelled), or none
// when the dialog went away without an answer.
using DialogAnswer = std::move_only_function<void(std::optional<DialogChoice>)>;

// Shows the desktop's own file dialog for `dialog` over `parent` (none: no
// parent) without blocking the main loop; `answer` runs once, on the main
// loop. Main thread only.
void show_file_chooser(GtkWindow* parent, const FileDialog& dialog, DialogAnswer answer);

}  // namespace kalvex::shell::gtk
