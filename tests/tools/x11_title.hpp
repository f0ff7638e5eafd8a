#pragma once

// The UTF-8 title (_NET_WM_NAME) of an X11 window, shared by the window tools.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace kalvex::tools {

inline std::optional<std::string> utf8_title(Display* display, Window window) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &left,
                         &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::string title(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return title;
}

}  // namespace kalvex::tools
