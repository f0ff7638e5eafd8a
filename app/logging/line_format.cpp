#include "app/logging/line_format.hpp"

#include <fmt/format.h>

namespace kalvex::logging {
namespace {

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
  return "";
}

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

}  // namespace

std::string format_line(const log::Record& record, bool colours) {
  const std::string time = time::rfc3339_utc_micros(record.time);
  const std::string level = fmt::format("{:>5}", log::level_name(record.level));
  std::string line;
  if (colours) {
    line = fmt::format("{}{}{} {}{}{} ", kDim, time, kReset, level_colour(record.level), level,
                       kReset);
  } else {
    line = time + " " + level + " ";
  }
  line += record.message;
  line += log::format_fields(record.fields);
  line += '\n';
  return line;
}

}  // namespace kalvex::logging
