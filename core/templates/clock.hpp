#pragma once

#include <chrono>
#include <string>

// The wall clock at the fixed offset of Turkish time, UTC+03:00 (no time-zone
// database, no daylight saving), and the RFC 3339 text every stored time of
// templates, persons, bundles and document links takes.
namespace kalvex::templates {

using NanoInstant = std::chrono::sys_time<std::chrono::nanoseconds>;

inline constexpr std::chrono::minutes kTrOffset{180};

struct TrDateTime {
  NanoInstant instant;

  // The calendar day at +03:00.
  std::chrono::year_month_day local_date() const;
};

TrDateTime now_offset_tr();

// 2025-03-14T09:26:53.5+03:00: the fraction only when the nanoseconds are
// not zero, trailing zeros removed. Nanosecond instants lie between the
// years 1677 and 2262, so the year always has four digits.
std::string rfc3339_tr(TrDateTime time);

std::string now_rfc3339_tr();

}  // namespace kalvex::templates
