#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/shell.hpp"

// The shell's test hooks, compiled in only with KALVEX_TEST_HOOKS; without
// them both functions always give none.
namespace kalvex::shell::test_hooks {

// What a hooked dialog answers: the choice, or none when it ends without any
// answer, as a dialog the system tears down does.
struct HookedDialog {
  std::optional<DialogChoice> choice;
};

// KALVEX_DIALOG_ANSWERS names a file; each native dialog of the process takes
// its next line: a path, several paths separated by TAB, "cancel", or
// "closed" (no answer at all). No line left (or an unreadable file) is a
// cancel. None when the hook is not set.
std::optional<HookedDialog> next_dialog_answer();

// KALVEX_OPENER_LOG names a file to which the opener appends what it would
// open, one a line, instead of opening it. None when the hook is not set,
// else the append's outcome.
std::optional<std::expected<void, std::string>> log_opened(std::string_view target);

}  // namespace kalvex::shell::test_hooks
