/*
 * Supplies the level colours and the allocating form of write_line, for callers that can take a
 * std::string.
 */
#include "app/logging/line_format.hpp"

namespace kalvex::logging {

std::string_view level_colour(log::Level level) {
  switch (level) {
    case log::Level::Error:
      return "\x1b[31m";
    case log::Level::Warn:
      return "\x1b[33m";
    case log::Level::Info:
      return "\x1b[32m";
    case log::Level::Debug:
      return "\x1b[34m";
    case log::Level::Trace:
      return "\x1b[35m";
  }
  // Reached only for a value outside the five levels; the empty text adds no escape sequence to
  // the line.
  return "";
}

std::string format_line(const log::Record& record, bool colours) {
  std::string line;
  write_line(line, time::rfc3339_utc_micros(record.time), record.level, record.message,
             log::format_fields(record.fields), colours);
  return line;
}

}  // namespace kalvex::logging
