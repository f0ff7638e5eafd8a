#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/shell/gtk/file_chooser.hpp"

namespace kalvex::shell::gtk {

// Asks for a file dialog and gives its answer on the main loop.
using AskFileDialog = std::function<void(FileDialog, DialogAnswer)>;

// The one kind of download the views allow: an object address of our own
// origin that a page of ours offers (its report). Its destination comes from
// a save dialog with the suggested name, parented to main; a cancelled dialog
// cancels the download, so nothing is written. Any other download is
// cancelled at once.
void handle_downloads(WebKitWebContext* context, AskFileDialog ask);

}  // namespace kalvex::shell::gtk
