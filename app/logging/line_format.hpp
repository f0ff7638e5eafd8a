#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/log/log.hpp"

namespace kalvex::logging {

// The ANSI colour of a level's name.
std::string_view level_colour(log::Level level);

inline constexpr std::string_view kDim = "\x1b[2m";
inline constexpr std::string_view kReset = "\x1b[0m";

// One event as a line: "2026-12-17T14:04:22.123456Z  INFO message name=value\n".
// The level is right-aligned in five characters; the emitting module is not
// written. With `colours`, the time is dimmed and the level coloured (ANSI).
// `Out` is a std::string, or a fixed buffer where nothing may allocate (the
// crash handler's); `time` is rfc3339_utc_micros and `fields` format_fields.
template <class Out>
void write_line(Out& out, std::string_view time, log::Level level, std::string_view message,
                std::string_view fields, bool colours) {
  const std::string_view name = log::level_name(level);
  const std::string_view padding =
      std::string_view("     ").substr(0, 5 - std::min<std::size_t>(5, name.size()));
  if (colours) {
    out += kDim;
    out += time;
    out += kReset;
    out += ' ';
    out += level_colour(level);
    out += padding;
    out += name;
    out += kReset;
  } else {
    out += time;
    out += ' ';
    out += padding;
    out += name;
  }
  out += ' ';
  out += message;
  out += fields;
  out += '\n';
}

std::string format_line(const log::Record& record, bool colours);

}  // namespace kalvex::logging
