#pragma once

// Finding an X11 window by its UTF-8 title (_NET_WM_NAME) and reading its
// UTF-8 properties, shared by the window tools and tests.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <string_view>

namespace kalvex::tools {

// A property of type UTF8_STRING ("_NET_WM_NAME"), or none when it is not set.
inline std::optional<std::string> utf8_property(Display* display, Window window,
                                                const char* property) {
  const Atom name = XInternAtom(display, property, False);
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
  std::string value(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return value;
}

inline std::optional<std::string> utf8_title(Display* display, Window window) {
  return utf8_property(display, window, "_NET_WM_NAME");
}

// The first mapped top-level window titled `title`, if any.
inline std::optional<Window> mapped_window(Display* display, std::string_view title) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<Window> found;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && utf8_title(display, children[i]) == title)
      found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace kalvex::tools
