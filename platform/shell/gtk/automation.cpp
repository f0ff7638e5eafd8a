/*
 * Opens a WebKit context to automation and answers its sessions. When a session starts, the
 * handler on the context reports the program's name and version, then connects a second handler
 * that hands out a view on request. Both handlers share one heap-allocated Driven, which is
 * deleted when the handler on the context goes away.
 */
#include "platform/shell/gtk/automation.hpp"

#include <cstdio>
#include <string>

#include "platform/log/log.hpp"

namespace kalvex::shell::gtk {

namespace {

constexpr log::Logger kLog{"shell::gtk"};

struct Driven {
  ShellSettings::Automation info;
  std::function<WebKitWebView*()> main_view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  // Asked anew at each request, so a view that did not exist earlier can be found by a later one.
  WebKitWebView* view = static_cast<Driven*>(data)->main_view();
  if (view == nullptr) kLog.warn("automation asked for a view before the main window had one");
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& driven = *static_cast<Driven*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, driven.info.name.c_str());
  // Parts that sscanf does not match keep their zero: "2.5" gives 2, 5, 0.
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(driven.info.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session's handler only borrows data, so it registers no deleter.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
  kLog.info("automation session started",
            {{"session", std::string_view(webkit_automation_session_get_id(session))}});
}

}  // namespace

void allow_automation(WebKitWebContext* context, const ShellSettings::Automation& info,
                      std::function<WebKitWebView*()> main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started),
      new Driven{info, std::move(main_view)},
      [](gpointer data, GClosure*) { delete static_cast<Driven*>(data); }, GConnectFlags{});
}

}  // namespace kalvex::shell::gtk
