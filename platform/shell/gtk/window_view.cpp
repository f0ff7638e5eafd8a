/*
 * Runs one GTK window and its WebKit view: places the window, rules on navigation, carries
 * messages between page and hub, and tells when the first load is over. The constructor makes the
 * window alone, and load() adds the view once. The GTK and WebKit signal handlers get the
 * WindowView as a raw pointer. When the window goes, on_destroy() clears both widget pointers, and
 * the public methods test these, so later calls do nothing to the widgets. The load callback
 * leaves only through end_load(), after the first paint or on destruction, whichever comes first.
 */
#include "platform/shell/gtk/window_view.hpp"

#include <algorithm>
#include <cstring>

#include "base/secret_buffer.hpp"
#include "platform/log/log.hpp"
#include "platform/shell/gtk/menu_model.hpp"
#include "platform/shell/gtk/origin.hpp"
#include "platform/shell/gtk/page_file_chooser.hpp"

namespace kalvex::shell::gtk {

namespace {

constexpr log::Logger kLog{"shell::gtk"};
// The page posts to window.webkit.messageHandlers under this name. The signal detail in load()
// spells the same name, so the two must change together.
constexpr char kMessageHandler[] = "kalvex";
// Resolves once the loaded page has drawn a frame with its images and fonts.
constexpr char kAwaitFirstPaint[] =
    "await document.fonts.ready;"
    "for (const image of document.images) await image.decode().catch(() => {});"
    "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));";

// The work area, in logical pixels, of the monitor a new window opens on:
// the one under the pointer, as GTK centres a window there.
GdkRectangle opening_work_area(GtkWindow* window) {
  // Falls back from the pointer's monitor to the primary one, then to the first. A display may
  // have no primary monitor, and without any monitor the area stays 0 x 0, which apply_geometry()
  // reads as unknown.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 0, 0};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

void apply_geometry(GtkWindow* window, const WindowDef& def) {
  gtk_window_set_title(window, def.title.c_str());
  const GdkRectangle area = opening_work_area(window);
  // On a small or scaled screen the minimum never exceeds the work area.
  const auto fit = [](int wanted, int room) { return room > 0 ? std::min(wanted, room) : wanted; };
  if (def.width > 0 && def.height > 0)
    gtk_window_set_default_size(window, fit(def.width, area.width), fit(def.height, area.height));
  // One minimum is enough to set the hint; the direction without one then carries 0.
  if (def.min_width > 0 || def.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = fit(def.min_width, area.width);
    geometry.min_height = fit(def.min_height, area.height);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window, def.decorations);
  gtk_window_set_resizable(window, def.resizable);
  gtk_window_set_keep_above(window, def.always_on_top);
  // This size replaces the one set above from the definition, and centring is not looked at. It
  // needs a known work area, since a 0 x 0 one gives nothing to lay the window over.
  if (def.maximized && area.width > 0 && area.height > 0) {
    // Laid over the work area as well, for a desktop whose window manager
    // does not maximise (or that has none).
    gtk_window_set_default_size(window, area.width, area.height);
    gtk_window_move(window, area.x, area.y);
    gtk_window_maximize(window);
  } else {
    // Reached by ordinary windows and by a maximised one whose work area is unknown; the latter
    // relies on the window manager alone.
    if (def.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (def.maximized) gtk_window_maximize(window);
  }
}

// The returned reference is the caller's. Without compositing, hardware acceleration is switched
// off; otherwise WebKit's default policy stays.
WebKitSettings* view_settings(bool composited, bool driven) {
  WebKitSettings* settings = webkit_settings_new();
  if (!composited)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, driven);
  // Stops scripts from opening windows without a user's gesture. One asked for by a click still
  // reaches on_decide_policy(), which refuses it.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, TRUE);  // the inspector, Debug builds only
#else
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
  return settings;
}

// The address belongs to the request inside the decision, so it must not be freed nor kept beyond
// the decision. Callers check it for null.
const char* requested_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// The finish call is what hands over the result and the error, so both are released here even
// though the result is not used. No WindowView is touched, so this may run after it has gone.
void finish_evaluation(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) {
    kLog.debug("delivery to the page failed", {{"error", std::string_view(error->message)}});
    g_error_free(error);
  }
}

// Runs after the window's own handling, so only for a key that no
// accelerator, the page nor its view took: the view gives such a key back to
// its window once the page has left it.
gboolean on_unhandled_key(GtkWidget*, GdkEventKey* event, gpointer application) {
  return activate_shown_shortcut(GTK_APPLICATION(application), *event);
}

}  // namespace

// `hub` is kept by reference and must outlive this object. The signal handlers are connected with
// `this`, which the destructor accounts for by destroying the window first.
WindowView::WindowView(GtkApplication* application, const WindowDef& def, ViewHub& hub,
                       std::function<void()> destroyed)
    : label_(def.label),
      page_(def.url),
      composited_(def.composited),
      hub_(hub),
      destroyed_(std::move(destroyed)) {
  window_ = GTK_WINDOW(gtk_application_window_new(application));
  // The page draws the menu bar itself; the application's one is exported only.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  g_signal_connect_after(window_, "key-press-event", G_CALLBACK(on_unhandled_key), application);
  apply_geometry(window_, def);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_first_map), this);
  // Comes last, so that the geometry is set and the map handler connected before the window can
  // appear.
  if (def.visible) show();
}

void WindowView::load(WebKitWebContext* context, bool driven, std::function<void()> finished) {
  // After the window has gone, or on a second call, there is nothing to load. `finished` then runs
  // at once, so a caller waiting for it is not left hanging.
  if (!window_ || view_) {
    if (finished) finished();
    return;
  }
  load_finished_ = std::move(finished);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the name is registered, so that no message can arrive without a listener.
  g_signal_connect(content, "script-message-received::kalvex", G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
  WebKitSettings* settings = view_settings(composited_, driven);
  // The context, the content manager and the automation flag can only be given while the view is
  // constructed, so they cannot be set afterwards as the signals are.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, "settings", settings,
                                       "is-controlled-by-automation", driven, nullptr));
  // The view holds its own references to both by now.
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  answer_page_file_inputs(view_);

  // The window takes the view's floating reference and destroys the view along with itself, which
  // is why view_ is never released here.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  // Loading starts last, so the first navigation already passes through on_decide_policy() and its
  // load events are seen.
  webkit_web_view_load_uri(view_, page_address(page_).c_str());
}

// close() runs on_destroy() before it returns, while every member still exists, so the callbacks
// it makes see a whole object. Only then is the cancellable released; a wait still pending keeps
// its own reference.
WindowView::~WindowView() {
  close();
  if (painted_) g_object_unref(painted_);
}

void WindowView::show() {
  if (window_) gtk_widget_show(GTK_WIDGET(window_));
}

void WindowView::focus() {
  if (window_) gtk_window_present(window_);
}

// Destroying the widget emits "destroy" at once, and on_destroy() clears window_. A second
// close(), or one made from a callback during destruction, therefore does nothing.
void WindowView::close() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// Each message goes into the script unquoted, so it must be a valid JavaScript expression, such as
// JSON. The text {"a":1} becomes window.__KALVEX_IPC__.deliver({"a":1}); on a line of its own.
void WindowView::deliver(const std::vector<std::string>& messages) {
  if (!view_ || messages.empty()) return;
  std::string script;
  for (const std::string& message : messages) {
    script += "window.__KALVEX_IPC__.deliver(";
    script += message;
    script += ");\n";
  }
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, finish_evaluation, nullptr);
}

// Returning TRUE tells WebKit that the decision was made here, so each path must first use, ignore
// or download it. An object address of ours comes by twice: it is let through as a navigation,
// then its response is turned into a download.
gboolean WindowView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  const auto& view = *static_cast<WindowView*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      const char* uri = requested_uri(decision);
      // An object address of ours only ever becomes a download (below).
      if (uri != nullptr && (is_our_origin(uri) || is_our_blob(uri))) {
        webkit_policy_decision_use(decision);
      } else {
        kLog.info("navigation away from our pages refused", {{"window", view.label_}});
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      kLog.info("new window refused", {{"window", view.label_}});
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (uri != nullptr && is_our_blob(uri)) {
        webkit_policy_decision_download(decision);  // the page's own report
      } else if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);  // no other download
      }
      return TRUE;
    }
  }
  // A decision type the switch does not name is refused.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void WindowView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto& view = *static_cast<WindowView*>(self);
  // Committed means that the new document has replaced the old one. The hub hears of it on each
  // load, reloads included.
  if (event == WEBKIT_LOAD_COMMITTED) view.hub_.page_loaded(view.label_);
  // Finished also follows a failed load, so the wait starts then too. painted_ stays set
  // afterwards, which keeps a reload from starting a second wait.
  if (event == WEBKIT_LOAD_FINISHED && view.load_finished_ && !view.painted_) {
    view.painted_ = g_cancellable_new();
    // The script runs as the body of an async function, so it can use await, and the callback
    // comes when its promise settles. The view is passed as a raw pointer, so on_destroy() has to
    // cancel this call.
    webkit_web_view_call_async_javascript_function(view.view_, kAwaitFirstPaint, -1, nullptr,
                                                   nullptr, nullptr, view.painted_, on_first_paint,
                                                   &view);
  }
}

// An error other than cancellation, such as an exception in the script, still ends the load, so
// `finished` is not lost. Nothing may read `self` before the cancellation test.
void WindowView::on_first_paint(GObject* web_view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view),
                                                                          result, &error);
  if (value) g_object_unref(value);
  // Cancelled when the window went: `self` may be gone too.
  const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  if (cancelled) return;
  auto& view = *static_cast<WindowView*>(self);
  kLog.debug("page shown", {{"window", view.label_}});
  view.end_load();
}

// The callback is moved out and the member cleared before the call. Should the callback lead back
// here, it finds nothing to run, so it runs at most once. The explicit nullptr matters because a
// moved-from std::function need not be empty.
void WindowView::end_load() {
  if (!load_finished_) return;
  const auto finished = std::move(load_finished_);
  load_finished_ = nullptr;
  finished();
}

void WindowView::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                   gpointer self) {
  auto& view = *static_cast<WindowView*>(self);
  if (!view.view_) return;
  // This value belongs to the message, so it is not released; the text made from it below is our
  // own copy.
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) {
    kLog.warn("page message that is not text dropped", {{"window", view.label_}});
    return;
  }
  char* text = jsc_value_to_string(value);
  // The origin is judged by the address the view shows at this moment. A message from elsewhere is
  // not dropped here but handed on with `ours` false, for the hub to decide.
  const char* uri = webkit_web_view_get_uri(view.view_);
  const bool ours = uri != nullptr && is_our_origin(uri);
  view.hub_.receive(view.label_, ours, text);
  // The message may carry a PIN or a password.
  secure_zero(text, std::strlen(text));
  g_free(text);
}

gboolean WindowView::on_first_map(GtkWidget* window, GdkEvent*, gpointer self) {
  // Both the function and `self` must match the connection for it to be found. With the handler
  // gone, later maps of the same window are not logged.
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_first_map), self);
  kLog.debug("window mapped", {{"window", static_cast<WindowView*>(self)->label_}});
  return FALSE;
}

// The pointers are cleared first, so whatever the calls below lead to finds the window gone. A
// load still waiting is cancelled and its callback run from here; the cancelled on_first_paint()
// then returns without touching the view. destroyed_ comes last, once the rest is settled.
void WindowView::on_destroy(GtkWidget*, gpointer self) {
  auto& view = *static_cast<WindowView*>(self);
  view.window_ = nullptr;
  view.view_ = nullptr;
  view.hub_.view_closed(view.label_);
  if (view.painted_) g_cancellable_cancel(view.painted_);
  view.end_load();
  if (view.destroyed_) view.destroyed_();
}

}  // namespace kalvex::shell::gtk
