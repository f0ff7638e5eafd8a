/*
 * Takes the system time as a UTC instant and adds the fixed offset only when a calendar day or
 * text is needed, so the stored instant itself is never shifted.
 */
#include "core/templates/clock.hpp"

#include <fmt/format.h>

namespace kalvex::templates {

using namespace std::chrono;

year_month_day TrDateTime::local_date() const {
  // An instant of 2025-03-14 22:30 UTC becomes 01:30 on the 15th. Flooring also gives the right
  // day before 1970, where truncation would round up.
  return year_month_day{floor<days>(instant + kTrOffset)};
}

TrDateTime now_offset_tr() { return TrDateTime{time_point_cast<nanoseconds>(system_clock::now())}; }

std::string rfc3339_tr(TrDateTime time) {
  const NanoInstant local = time.instant + kTrOffset;
  const auto day = floor<days>(local);
  const year_month_day date{day};
  const int year = static_cast<int>(date.year());
  const hh_mm_ss<nanoseconds> clock{local - day};
  std::string fraction;
  if (const auto nanos = clock.subseconds().count(); nanos != 0) {
    // Padding to nine digits keeps leading zeros: 5,000,000 ns gives ".005000000", then ".005".
    // The trimming stops because a non-zero digit exists.
    fraction = fmt::format(".{:09}", nanos);
    while (fraction.back() == '0') fraction.pop_back();
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+03:00", year,
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                     fraction);
}

std::string now_rfc3339_tr() { return rfc3339_tr(now_offset_tr()); }

}  // namespace kalvex::templates
