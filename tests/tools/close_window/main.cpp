// close-window TITLE: asks every top-level window titled TITLE on $DISPLAY to
// close, as a window manager's close button does (WM_DELETE_WINDOW). Exits 0
// when it asked at least one window, 1 when none has that title, 2 when the
// display cannot be opened.
#include <X11/Xlib.h>

#include <cstdio>

#include "tests/tools/x11_title.hpp"

namespace {

void ask_to_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: close-window TITLE\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("close-window: cannot open the display\n", stderr);
    return 2;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  int asked = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      if (kalvex::tools::utf8_title(display, children[i]) == argv[1]) {
        ask_to_close(display, children[i]);
        ++asked;
      }
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return asked > 0 ? 0 : 1;
}
