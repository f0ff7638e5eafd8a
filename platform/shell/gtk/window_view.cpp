#include "platform/shell/gtk/window_view.hpp"

#include <cstring>

#include "base/secret_buffer.hpp"
#include "platform/log/log.hpp"
#include "platform/shell/gtk/origin.hpp"

namespace kalvex::shell::gtk {

namespace {

constexpr log::Logger kLog{"shell::gtk"};
constexpr char kMessageHandler[] = "kalvex";

void apply_geometry(GtkWindow* window, const WindowDef& def) {
  gtk_window_set_title(window, def.title.c_str());
  if (def.width > 0 && def.height > 0) gtk_window_set_default_size(window, def.width, def.height);
  if (def.min_width > 0 || def.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = def.min_width;
    geometry.min_height = def.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (def.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window, def.decorations);
  gtk_window_set_resizable(window, def.resizable);
  gtk_window_set_keep_above(window, def.always_on_top);
  if (def.maximized) gtk_window_maximize(window);
}

WebKitSettings* view_settings(bool driven) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, driven);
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

const char* requested_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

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

}  // namespace

WindowView::WindowView(GtkApplication* application, const WindowDef& def, ViewHub& hub,
                       std::function<void()> destroyed)
    : label_(def.label), page_(def.url), hub_(hub), destroyed_(std::move(destroyed)) {
  window_ = GTK_WINDOW(gtk_application_window_new(application));
  // The page draws the menu bar itself; the application's one is exported only.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_), FALSE);
  apply_geometry(window_, def);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_first_map), this);
  if (def.visible) show();
}

void WindowView::load(WebKitWebContext* context, bool driven) {
  if (!window_ || view_) return;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::kalvex", G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
  WebKitSettings* settings = view_settings(driven);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, "settings", settings,
                                       "is-controlled-by-automation", driven, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, page_address(page_).c_str());
}

WindowView::~WindowView() { close(); }

void WindowView::show() {
  if (window_) gtk_widget_show(GTK_WIDGET(window_));
}

void WindowView::focus() {
  if (window_) gtk_window_present(window_);
}

void WindowView::close() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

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

gboolean WindowView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
  const auto& view = *static_cast<WindowView*>(self);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      const char* uri = requested_uri(decision);
      if (uri != nullptr && is_our_origin(uri)) {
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
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      if (webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);  // never a download
      }
      return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void WindowView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  const auto& view = *static_cast<WindowView*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) view.hub_.page_loaded(view.label_);
}

void WindowView::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                   gpointer self) {
  auto& view = *static_cast<WindowView*>(self);
  if (!view.view_) return;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) {
    kLog.warn("page message that is not text dropped", {{"window", view.label_}});
    return;
  }
  char* text = jsc_value_to_string(value);
  const char* uri = webkit_web_view_get_uri(view.view_);
  const bool ours = uri != nullptr && is_our_origin(uri);
  view.hub_.receive(view.label_, ours, text);
  // The message may carry a PIN or a password.
  secure_zero(text, std::strlen(text));
  g_free(text);
}

gboolean WindowView::on_first_map(GtkWidget* window, GdkEvent*, gpointer self) {
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_first_map), self);
  kLog.debug("window mapped", {{"window", static_cast<WindowView*>(self)->label_}});
  return FALSE;
}

void WindowView::on_destroy(GtkWidget*, gpointer self) {
  auto& view = *static_cast<WindowView*>(self);
  view.window_ = nullptr;
  view.view_ = nullptr;
  view.hub_.view_closed(view.label_);
  if (view.destroyed_) view.destroyed_();
}

}  // namespace kalvex::shell::gtk
