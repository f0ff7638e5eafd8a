/*
 * Turns the digits of a genTime text into Unix seconds with the calendar types of std::chrono. The
 * leading digits are counted before any number is read, because digits_at checks neither bounds
 * nor characters.
 */
#include "core/verify/timestamp/gentime.hpp"

#include <chrono>

namespace kalvex::verify::timestamp {
namespace {

unsigned digits_at(std::string_view text, std::size_t pos, std::size_t count) {
  unsigned value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) value = value * 10 + unsigned(text[i] - '0');
  return value;
}

}  // namespace

std::optional<std::int64_t> gentime_to_unix(std::string_view gen_time) {
  while (gen_time.ends_with('Z')) gen_time.remove_suffix(1);
  std::size_t digits = 0;
  while (digits < gen_time.size() && gen_time[digits] >= '0' && gen_time[digits] <= '9') ++digits;
  if (digits < 14) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(int(digits_at(gen_time, 0, 4))),
                                         std::chrono::month(digits_at(gen_time, 4, 2)),
                                         std::chrono::day(digits_at(gen_time, 6, 2))};
  const unsigned hour = digits_at(gen_time, 8, 2);
  const unsigned minute = digits_at(gen_time, 10, 2);
  const unsigned second = digits_at(gen_time, 12, 2);
  // Second 60 is refused, so a leap second gives none; date.ok() catches days such as 30 February.
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const auto days = std::chrono::sys_days(date).time_since_epoch().count();
  // For 19700102000001Z, days is 1 and second is 1, giving 86401.
  return std::int64_t{days} * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace kalvex::verify::timestamp
