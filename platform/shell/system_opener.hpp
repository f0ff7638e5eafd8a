#pragma once

#include <expected>
#include <string>
#include <string_view>

// The desktop's opener: xdg-open with the link or path as its one argument,
// started without a shell and waited for. A failed start or an exit other
// than 0 is the error text. Under the test hooks KALVEX_OPENER_LOG takes the
// target instead (test_hooks.hpp).
namespace kalvex::shell {

std::expected<void, std::string> run_system_opener(std::string_view target);

}  // namespace kalvex::shell
