/*
 * Builds the WebKitWebContext and answers requests of the page's own scheme from memory. A request
 * passes the origin check first, then its path sends it either to the hub, for a large reply, or
 * to the page source. Each route ends in one finish call on the request, through respond() or
 * fail(). A body moves into a stream on the way, and respond() takes over that stream's reference.
 */
#include "platform/shell/gtk/web_context.hpp"

#include <libsoup/soup.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/log/log.hpp"
#include "platform/shell/gtk/origin.hpp"
#include "platform/shell/gtk/reply_stream.hpp"

namespace kalvex::shell::gtk {

namespace {

constexpr log::Logger kLog{"shell::gtk"};

// What the scheme handler gets as its user data: two references, no ownership. It lives on the
// heap until WebKit runs the destroy function given at registration.
struct SchemeServer {
  const PageSource& pages;
  ViewHub& hub;
};

// With base "/home/u/.local/share" and id "app" this gives "/home/u/.local/share/app/webkit". GLib
// allocates the path, so it is copied before being freed.
std::string xdg_folder(const char* base, const std::string& application_id) {
  char* path = g_build_filename(base, application_id.c_str(), "webkit", nullptr);
  std::string folder(path);
  g_free(path);
  return folder;
}

// `why` need not end in a zero byte, so its length goes in through "%.*s". WebKit does not take
// the error over, hence the free here.
void fail(WebKitURISchemeRequest* request, std::string_view why) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%.*s",
                              static_cast<int>(why.size()), why.data());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The body's bytes handed to the stream as they are, without a copy.
GInputStream* stream_taking(Bytes body) {
  // The body moves to the heap so that its bytes stay in place until the last GBytes reference
  // goes; the free function then deletes the whole owner.
  auto* owned = new Bytes(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

// Takes the stream's reference.
void respond(WebKitURISchemeRequest* request, GInputStream* stream, gsize size,
             const std::string& content_type,
             const std::optional<std::string>& content_security_policy) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  // The response holds its own reference by now, so this drops the one handed in.
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  if (content_security_policy) {
    // The response takes these headers over, so they are not released here.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& server = *static_cast<SchemeServer*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // This must come before take_blob(): a refused request must not use up a reply that can be
  // fetched once.
  if (!is_our_origin(uri)) return fail(request, "not our origin");
  const std::string_view path = webkit_uri_scheme_request_get_path(request);

  if (path.starts_with(kBlobPathPrefix)) {
    auto text = server.hub.take_blob(path.substr(kBlobPathPrefix.size()));
    if (!text) return fail(request, "no such reply");
    // Read ahead of the call, because arguments are evaluated in no fixed order and the text might
    // already have been moved away.
    const gsize size = text->size();
    return respond(request, reply_stream_new(std::move(*text)), size, "application/json",
                   std::nullopt);
  }
  auto resource = server.pages(path);
  if (!resource) {
    kLog.error("page could not be served", {{"path", path}, {"error", resource.error()}});
    return fail(request, resource.error());
  }
  const gsize size = resource->body.size();
  respond(request, stream_taking(std::move(resource->body)), size, resource->content_type,
          resource->content_security_policy);
}

}  // namespace

WebKitWebContext* make_web_context(const std::string& application_id, const PageSource& pages,
                                   ViewHub& hub) {
  const std::string data = xdg_folder(g_get_user_data_dir(), application_id);
  const std::string cache = xdg_folder(g_get_user_cache_dir(), application_id);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The view is copied into a string because the C calls below need a zero-terminated name.
  const std::string scheme(kScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), answer_request, new SchemeServer{pages, hub},
      [](gpointer data) { delete static_cast<SchemeServer*>(data); });
  return context;
}

}  // namespace kalvex::shell::gtk
