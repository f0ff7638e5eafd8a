#pragma once

#include <gio/gio.h>

#include <string>

namespace kalvex::shell::gtk {

// A stream over a large reply's text that gives the text's memory back as
// it is read. WebKit copies what it reads into its messages for the page and
// reads faster than the page takes them, so over a plain memory stream the
// reply would be held about twice until the page had it all.
// The returned reference is the caller's.
GInputStream* reply_stream_new(std::string text);

}  // namespace kalvex::shell::gtk
