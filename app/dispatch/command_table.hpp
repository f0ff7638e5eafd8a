#pragma once

#include <span>
#include <string_view>

#include "app/dispatch/command.hpp"

namespace kalvex::dispatch {

// Every command of the page, in the order of the table.
std::span<const Command> command_table();

// The row named exactly `name` (byte for byte); none for any other name.
// Allocates nothing.
const Command* find_command(std::string_view name);

}  // namespace kalvex::dispatch
