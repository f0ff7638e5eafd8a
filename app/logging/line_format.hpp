#pragma once

#include <string>

#include "platform/log/log.hpp"

namespace kalvex::logging {

// One event as a line: "2026-12-17T14:04:22.123456Z  INFO message name=value\n".
// The level is right-aligned in five characters; the emitting module is not
// written. With `colours`, the time is dimmed and the level coloured (ANSI).
std::string format_line(const log::Record& record, bool colours);

}  // namespace kalvex::logging
