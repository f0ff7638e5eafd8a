#pragma once

#include "base/bytes.hpp"

namespace kalvex::shell::gtk {

// Makes `rgba` (32 x 32 unencoded 8-bit RGBA rows) the icon of every window
// the process shows; anything of another size is left out with a warning.
void set_default_window_icon(ByteView rgba);

}  // namespace kalvex::shell::gtk
