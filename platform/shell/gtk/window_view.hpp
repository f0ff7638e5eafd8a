#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/shell/shell.hpp"
#include "platform/shell/view_hub.hpp"

namespace kalvex::shell::gtk {

// One window of the application with its one view, main thread only. The
// view shows pages of our origin and nothing else: other navigations, new
// windows and responses it cannot show are refused, and an object address of
// our origin becomes a download (downloads.hpp). Its page talks to the
// hub through the script message handler "kalvex", registered on this view's
// own content manager only.
class WindowView {
 public:
  // Builds the window, shown at once when `def.visible`; its view comes with
  // load(). `destroyed` runs once the window is gone (closed by the user or
  // by close()).
  WindowView(GtkApplication* application, const WindowDef& def, ViewHub& hub,
             std::function<void()> destroyed);
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;
  ~WindowView();

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  bool alive() const { return window_ != nullptr; }

  // Builds the view on `context` and starts loading the window's page. A
  // view `driven` by automation writes the page's console to standard output.
  // `finished` runs once when that page has drawn its first frame after
  // loading (with its images and fonts), or its load failed, or the window
  // has gone.
  void load(WebKitWebContext* context, bool driven = false, std::function<void()> finished = {});

  void show();
  void focus();
  void close();

  // Runs window.__KALVEX_IPC__.deliver(m) for each message, in order, in one
  // evaluation.
  void deliver(const std::vector<std::string>& messages);

 private:
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                                gpointer self);
  static void on_first_paint(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_first_map(GtkWidget* window, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);
  void end_load();

  std::string label_;
  std::string page_;
  bool composited_;
  ViewHub& hub_;
  std::function<void()> destroyed_;
  std::function<void()> load_finished_;
  GCancellable* painted_ = nullptr;  // the wait for the first paint, while it runs
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace kalvex::shell::gtk
