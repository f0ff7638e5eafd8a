/*
 * Answers a web page's file input with a native open dialog, or with a hooked answer when one is
 * queued. The signal handler claims the request and returns while the dialog is open, holding a
 * reference on the request for on_response. Both ways end in select, which passes the paths to
 * WebKit or cancels the request.
 */
#include "platform/shell/gtk/page_file_chooser.hpp"

#include <string>
#include <vector>

#include "platform/shell/test_hooks.hpp"

namespace kalvex::shell::gtk {

namespace {

// A single-file input takes only the first path it is given.
void select(WebKitFileChooserRequest* request, const DialogChoice& paths) {
  // The page's input waits for a reply, so an empty choice has to be reported as a cancel.
  if (paths.empty()) return webkit_file_chooser_request_cancel(request);
  const std::size_t count =
      webkit_file_chooser_request_get_select_multiple(request) ? paths.size() : 1;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(paths[i].string());
  std::vector<const gchar*> list;
  // The pointers are taken only once names is complete; growing it could move the strings and
  // leave earlier pointers dangling.
  for (const std::string& name : names) list.push_back(name.c_str());
  list.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, list.data());
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  DialogChoice paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = names; item != nullptr; item = item->next) {
      paths.emplace_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(names, g_free);
  }
  select(request, paths);
  // Drops the reference taken when the handler was connected; the next line drops the one from the
  // dialog's creation.
  g_object_unref(request);
  g_object_unref(dialog);
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  if (auto hooked = test_hooks::next_dialog_answer()) {
    // A hooked answer of none counts as a cancel here.
    select(request, hooked->choice.value_or(DialogChoice{}));
    return TRUE;
  }
  // For a view outside a window this returns a widget that is not a GtkWindow, so the type is
  // checked before it becomes the parent.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      "Dosya Seç", GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
      GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser,
                                       webkit_file_chooser_request_get_select_multiple(request));
  // The input's accept list as WebKit turns it into a filter; none when the
  // input accepts anything.
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_file_chooser_set_filter(chooser, filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // WebKit may release the request once this handler returns, so the dialog's handler needs its
  // own reference.
  g_signal_connect(native, "response", G_CALLBACK(on_response), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  // TRUE keeps WebKit from showing its default chooser as well.
  return TRUE;
}

}  // namespace

void answer_page_file_inputs(WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
}

}  // namespace kalvex::shell::gtk
