/*
 * Turns the text of an ASN.1 time into Unix seconds in UTC. unix_seconds picks the year form by
 * tag and checks the length, then seconds_from handles the ten digits both forms share. Any failed
 * step gives nullopt, and validity_seconds needs both of its times to succeed.
 */
#include "platform/asn1/time.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace kalvex::asn1 {
namespace {

// Does no bounds check: callers must have made sure that at + count lies within the text. Signs
// and spaces are refused along with letters.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The fields after the year: MMDDHHMMSS.
std::optional<std::int64_t> seconds_from(int year, std::string_view rest) {
  const auto month = digits(rest, 0, 2), day = digits(rest, 2, 2), hour = digits(rest, 4, 2),
             minute = digits(rest, 6, 2), second = digits(rest, 8, 2);
  if (!month || !day || !hour || !minute || !second) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(*month)),
                            std::chrono::day(unsigned(*day))};
  // The calendar check knows month lengths and leap years, so 29 February passes in 2024 but not
  // in 2023. A leap second written as 60 is refused.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const auto days = sys_days(date).time_since_epoch().count();
  // For 240229120000Z the day count is 19782, so the result is 19782 * 86400 + 43200 = 1709208000.
  // Dates before 1970 give negative values.
  return std::int64_t{days} * 86400 + *hour * 3600 + *minute * 60 + *second;
}

}  // namespace

std::optional<std::int64_t> unix_seconds(const Element& time) {
  const std::string_view text = as_text(time.content);
  if (time.tag == tag::kUtcTime) {
    // Twelve digits and the Z; this length makes the unchecked reads below stay in range.
    if (text.size() != 13 || text.back() != 'Z') return std::nullopt;
    const auto yy = digits(text, 0, 2);
    if (!yy) return std::nullopt;
    // The two-digit year turns at 50: 49 becomes 2049 and 50 becomes 1950.
    return seconds_from(*yy < 50 ? 2000 + *yy : 1900 + *yy, text.substr(2, 10));
  }
  if (time.tag != tag::kGeneralizedTime || text.size() < 15 || text.back() != 'Z') {
    return std::nullopt;
  }
  const auto year = digits(text, 0, 4);
  if (!year) return std::nullopt;
  // What stands between the seconds and the Z. "20240229120000.5Z" has 17 characters, so this
  // takes two, ".5". The minimum of 15 tested above keeps the subtraction from wrapping.
  const std::string_view fraction = text.substr(14, text.size() - 15);
  // A point with no digit after it is refused.
  if (!fraction.empty() && (fraction.size() < 2 || fraction[0] != '.' ||
                            !std::all_of(fraction.begin() + 1, fraction.end(),
                                         [](char c) { return c >= '0' && c <= '9'; }))) {
    return std::nullopt;
  }
  return seconds_from(*year, text.substr(4, 10));
}

std::optional<ValiditySeconds> validity_seconds(ByteView validity) {
  Reader times(validity);
  auto not_before = times.next();
  auto not_after = times.next();
  // Exactly two elements are accepted; a third one fails the whole read.
  if (!not_before || !not_after || !times.at_end()) return std::nullopt;
  const auto from = unix_seconds(*not_before);
  const auto to = unix_seconds(*not_after);
  if (!from || !to) return std::nullopt;
  return ValiditySeconds{*from, *to};
}

}  // namespace kalvex::asn1
