#include "platform/shell/gtk/window_icon.hpp"

#include <gtk/gtk.h>

#include "platform/log/log.hpp"

namespace kalvex::shell::gtk {

namespace {

constexpr log::Logger kLog{"shell::gtk"};
constexpr int kSide = 32;
constexpr int kRowBytes = kSide * 4;

}  // namespace

void set_default_window_icon(ByteView rgba) {
  if (rgba.empty()) return;
  if (rgba.size() != static_cast<std::size_t>(kSide * kRowBytes)) {
    kLog.warn("window icon of the wrong size left out", {{"bytes", rgba.size()}});
    return;
  }
  // The bytes are the program's own and live as long as it does.
  GBytes* bytes = g_bytes_new_static(rgba.data(), rgba.size());
  GdkPixbuf* icon =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide, kRowBytes);
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

}  // namespace kalvex::shell::gtk
