/*
 * Shows a native GTK file dialog and turns its response into one call of the caller's answer. The
 * dialog is set up from the FileDialog, shown without waiting, and kept alive by the reference
 * from its creation until on_response drops it. The answer sits in a PendingAnswer owned by the
 * signal handler, so destroying the handler also settles an answer that is still open.
 */
#include "platform/shell/gtk/file_chooser.hpp"

#include <utility>

namespace kalvex::shell::gtk {

namespace {

GtkFileChooserAction action_of(DialogKind kind) {
  switch (kind) {
    case DialogKind::OpenFile:
    case DialogKind::OpenFiles:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
    case DialogKind::OpenFolder:
    case DialogKind::OpenFolders:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case DialogKind::Save:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
  }
  // Reached only by a value that no case names; it is treated as opening files.
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

DialogChoice chosen_paths(GtkFileChooser* chooser) {
  DialogChoice paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item != nullptr; item = item->next) {
    paths.emplace_back(static_cast<const char*>(item->data));
  }
  // The list and its strings belong to the caller; the paths above hold their own copies.
  g_slist_free_full(names, g_free);
  return paths;
}

// The answer of one dialog: given once by the response, or as none when the
// dialog is torn down unanswered.
class PendingAnswer {
 public:
  explicit PendingAnswer(DialogAnswer answer) : answer_(std::move(answer)) {}
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  ~PendingAnswer() { give(std::nullopt); }

  void give(std::optional<DialogChoice> choice) {
    // Accepting runs the answer here and empties answer_; the destructor's later call then stops
    // at this line.
    if (!answer_) return;
    // Emptied before the call, so an answer that leads back here cannot run twice.
    DialogAnswer answer = std::exchange(answer_, nullptr);
    answer(std::move(choice));
  }

 private:
  DialogAnswer answer_;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Every response but accept gives an empty choice, which means cancelled, unlike the nullopt of
  // a dialog torn down. The paths are read before the unref, which may destroy the dialog.
  static_cast<PendingAnswer*>(data)->give(
      response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(dialog)) : DialogChoice{});
  g_object_unref(dialog);
}

}  // namespace

void show_file_chooser(GtkWindow* parent, const FileDialog& dialog, DialogAnswer answer) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      dialog.title.c_str(), parent, action_of(dialog.kind), nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(
      chooser, dialog.kind == DialogKind::OpenFiles || dialog.kind == DialogKind::OpenFolders);
  if (dialog.kind == DialogKind::Save) {
    // answer_destination in the downloads code allows overwriting because this question has
    // already been asked.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!dialog.default_name.empty()) {
      gtk_file_chooser_set_current_name(chooser, dialog.default_name.c_str());
    }
  }
  for (const FileFilter& filter : dialog.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& pattern : filter.patterns) {
      gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    }
    // The chooser takes over the new filter's floating reference, so there is no unref here.
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // The answer lives as long as the dialog's handler.
  g_signal_connect_data(
      native, "response", G_CALLBACK(on_response), new PendingAnswer(std::move(answer)),
      [](gpointer data, GClosure*) { delete static_cast<PendingAnswer*>(data); }, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace kalvex::shell::gtk
