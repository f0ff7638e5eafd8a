/*
 * Filters the downloads of a WebKit context and asks where to save the ones it lets through. A
 * download that starts is checked by its address first; only then are its own handlers connected.
 * The destination is settled asynchronously: the handler takes a reference, asks for a dialog and
 * returns, and the answer later sets the destination or cancels, then drops that reference.
 */
#include "platform/shell/gtk/downloads.hpp"

#include <memory>
#include <string>

#include "platform/log/log.hpp"
#include "platform/shell/gtk/origin.hpp"

namespace kalvex::shell::gtk {

namespace {

constexpr log::Logger kLog{"shell::gtk"};

// A missing request or address becomes an empty string, which is_our_blob rejects, so such a
// download is refused.
std::string request_uri(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

// Sets the chosen destination, or cancels when there is none; the download
// was kept alive for the dialog's sake.
void answer_destination(WebKitDownload* download, std::optional<DialogChoice> choice) {
  if (choice && !choice->empty()) {
    // WebKit is given a URI here, not a path. A path that cannot be converted gives null and falls
    // through to the cancel below.
    gchar* uri = g_filename_to_uri(choice->front().c_str(), nullptr, nullptr);
    if (uri != nullptr) {
      // The save dialog has already asked about an existing file.
      webkit_download_set_allow_overwrite(download, TRUE);
      webkit_download_set_destination(download, uri);
      g_free(uri);
      g_object_unref(download);
      return;
    }
  }
  kLog.info("download cancelled: no destination chosen");
  webkit_download_cancel(download);
  g_object_unref(download);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  const auto& ask = *static_cast<AskFileDialog*>(data);
  // Balanced by the one unref on either path of answer_destination, so the answer has to run
  // exactly once. With a hooked dialog it runs before ask returns.
  g_object_ref(download);
  ask(FileDialog{.kind = DialogKind::Save,
                 .title = "",
                 .filters = {},
                 .default_name = suggested != nullptr ? suggested : "",
                 .parented = true},
      [download](std::optional<DialogChoice> choice) {
        answer_destination(download, std::move(choice));
      });
  // TRUE tells WebKit that the destination is being handled, so the download waits for the answer.
  return TRUE;
}

void on_finished(WebKitDownload*, gpointer) { kLog.info("download saved"); }

void on_failed(WebKitDownload*, GError* error, gpointer) {
  kLog.info("download ended without a file", {{"error", std::string_view(error->message)}});
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  if (!is_our_blob(request_uri(download))) {
    kLog.warn("download refused: not an object address of our own pages");
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void handle_downloads(WebKitWebContext* context, AskFileDialog ask) {
  // The handler's data lives as long as the context.
  g_signal_connect_data(
      context, "download-started", G_CALLBACK(on_download_started),
      new AskFileDialog(std::move(ask)),
      [](gpointer data, GClosure*) { delete static_cast<AskFileDialog*>(data); }, GConnectFlags{});
}

}  // namespace kalvex::shell::gtk
