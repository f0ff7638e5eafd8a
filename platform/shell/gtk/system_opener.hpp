#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kalvex::shell::gtk {

// Runs xdg-open with `target` as its one argument (no shell in between) and
// waits for it; a failed start or a non-zero exit is the error text.
std::expected<void, std::string> open_with_system_opener(std::string_view target);

}  // namespace kalvex::shell::gtk
