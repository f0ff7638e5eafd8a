// window-capture TITLE [OUT.png]: finds the mapped top-level window titled
// TITLE on $DISPLAY and prints one JSON line about it, in device pixels:
// {"x","y","width","height","screen_width","screen_height","colours"}, where
// colours counts the distinct colours of its pixels as the screen shows
// them; with OUT it also writes those pixels as a PNG. Exits 0 when it found
// the window, 1 when none has that title, 2 on a usage, display or file error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>

#include "platform/raster/png.hpp"
#include "tests/tools/x11_title.hpp"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: window-capture TITLE [OUT.png]\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("window-capture: cannot open the display\n", stderr);
    return 2;
  }
  const auto window = kalvex::tools::mapped_window(display, argv[1]);
  if (!window) {
    XCloseDisplay(display);
    return 1;
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, *window, &attributes);
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  const int screen_width = DisplayWidth(display, DefaultScreen(display));
  const int screen_height = DisplayHeight(display, DefaultScreen(display));
  // What the screen shows of the window: the part of it that lies on the screen.
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int width = std::min(x + attributes.width, screen_width) - left;
  const int height = std::min(y + attributes.height, screen_height) - top;
  XImage* image = width > 0 && height > 0 ? XGetImage(display, DefaultRootWindow(display), left,
                                                      top, width, height, AllPlanes, ZPixmap)
                                          : nullptr;
  std::unordered_set<unsigned long> colours;
  auto pixmap = kalvex::raster::Pixmap::create(std::max(width, 1), std::max(height, 1));
  for (int row = 0; image != nullptr && row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      colours.insert(pixel);
      std::uint8_t* out = pixmap->pixel(column, row);
      out[0] = static_cast<std::uint8_t>((pixel >> 16) & 0xff);
      out[1] = static_cast<std::uint8_t>((pixel >> 8) & 0xff);
      out[2] = static_cast<std::uint8_t>(pixel & 0xff);
      out[3] = 255;
    }
  }
  if (image != nullptr) XDestroyImage(image);
  XCloseDisplay(display);
  std::cout << nlohmann::json{{"x", x},
                              {"y", y},
                              {"width", attributes.width},
                              {"height", attributes.height},
                              {"screen_width", screen_width},
                              {"screen_height", screen_height},
                              {"colours", colours.size()}}
                   .dump()
            << std::endl;
  if (argc == 3) {
    const auto png = kalvex::raster::encode_png(*pixmap);
    std::ofstream file(argv[2], std::ios::binary);
    if (!png || !file.write(reinterpret_cast<const char*>(png->data()),
                            static_cast<std::streamsize>(png->size())))
      return 2;
  }
  return 0;
}
