// press-keys TITLE CHORD...: gives the keyboard focus to the mapped top-level
// window titled TITLE on $DISPLAY and types each CHORD ("Control+w",
// "Return") through the XTEST extension, as the keyboard would: the X server
// sends the key events, so the program sees them as it sees a user's, with
// its accelerators in the way. Exits 0 when every chord was typed, 1 when no
// window has that title, 2 on a usage or display error or an unknown key.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/x11_title.hpp"

namespace {

// The key codes of a chord's keys in press order, or none when one is unknown.
std::optional<std::vector<KeyCode>> key_codes(Display* display, const std::string& chord) {
  std::vector<KeyCode> codes;
  std::size_t start = 0;
  while (start <= chord.size()) {
    const std::size_t plus = std::min(chord.find('+', start), chord.size());
    const std::string name = chord.substr(start, plus - start);
    start = plus + 1;
    const std::string keysym_name = name == "Control" || name == "Shift" ? name + "_L" : name;
    const KeySym keysym = XStringToKeysym(keysym_name.c_str());
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (code == 0) return std::nullopt;
    codes.push_back(code);
  }
  return codes;
}

void type_chord(Display* display, const std::vector<KeyCode>& codes) {
  for (const KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code)
    XTestFakeKeyEvent(display, *code, False, CurrentTime);
  XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: press-keys TITLE CHORD...\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (display == nullptr ||
      !XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::fputs("press-keys: no display with the XTEST extension\n", stderr);
    return 2;
  }
  const auto window = kalvex::tools::mapped_window(display, argv[1]);
  if (!window) {
    XCloseDisplay(display);
    return 1;
  }
  XRaiseWindow(display, *window);
  XSetInputFocus(display, *window, RevertToParent, CurrentTime);
  XSync(display, False);
  int status = 0;
  for (int i = 2; i < argc && status == 0; ++i) {
    const auto codes = key_codes(display, argv[i]);
    if (!codes) {
      std::fprintf(stderr, "press-keys: unknown key in %s\n", argv[i]);
      status = 2;
    } else {
      type_chord(display, *codes);
    }
  }
  XCloseDisplay(display);
  return status;
}
