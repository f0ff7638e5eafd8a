#pragma once

#include <webkit2/webkit2.h>

namespace kalvex::shell::gtk {

// Answers the page's file inputs with the desktop's own file dialog, over
// the view's window and filtered by the input's accept list; with the test
// hooks, KALVEX_DIALOG_ANSWERS answers them as it answers every dialog.
void answer_page_file_inputs(WebKitWebView* view);

}  // namespace kalvex::shell::gtk
