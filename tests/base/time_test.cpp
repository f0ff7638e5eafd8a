/*
 * Checks RFC 3339 text in both directions. The writers take an instant in UTC and differ in the
 * fraction: one trims trailing zeros, the other keeps six digits. The parser converts an offset to
 * UTC, so different spellings of one moment compare equal.
 */
#include "base/time.hpp"

#include <gtest/gtest.h>

namespace kalvex::time {
namespace {

using namespace std::chrono;

// Builds a UTC instant from calendar parts, with us in microseconds.
Instant at(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s, long us = 0) {
  return Instant{sys_days{year{y} / month{mo} / day{d}}} + hours{h} + minutes{mi} + seconds{s} +
         microseconds{us};
}

TEST(Rfc3339, WritesUtcWithTrimmedFractionAndTurkeyOffset) {
  EXPECT_EQ(rfc3339_utc(at(2026, 12, 17, 14, 4, 22)), "2026-12-17T14:04:22Z");
  EXPECT_EQ(rfc3339_utc(at(2026, 12, 17, 14, 4, 22, 500'000)), "2026-12-17T14:04:22.5Z");
  EXPECT_EQ(rfc3339_utc(at(2026, 12, 17, 14, 4, 22, 123'450)), "2026-12-17T14:04:22.12345Z");
  EXPECT_EQ(rfc3339_utc_micros(at(2026, 12, 17, 14, 4, 22)), "2026-12-17T14:04:22.000000Z");
  EXPECT_EQ(rfc3339_utc_micros(at(2026, 12, 17, 14, 4, 22, 7)), "2026-12-17T14:04:22.000007Z");
  EXPECT_EQ(rfc3339_utc(at(2026, 12, 17, 14, 4, 22, 123'456)), "2026-12-17T14:04:22.123456Z");
  EXPECT_EQ(rfc3339_utc(at(9999, 12, 31, 23, 59, 59)), "9999-12-31T23:59:59Z");
  // Three hours after 22:30 is 01:30 on the next day, which here also changes the month and the
  // year.
  EXPECT_EQ(rfc3339_tr(at(2026, 12, 31, 22, 30, 0)), "2027-01-01T01:30:00+03:00");
  // Year 10000 does not fit four digits, so the epoch is written instead.
  EXPECT_EQ(rfc3339_utc(at(10000, 1, 1, 0, 0, 0)), "1970-01-01T00:00:00Z");
}

TEST(Rfc3339, ParsesAnyOffsetAndRefusesMalformedText) {
  EXPECT_EQ(parse_rfc3339("2026-12-17T17:04:22+03:00"), at(2026, 12, 17, 14, 4, 22));
  // Lower-case t and z are accepted too.
  EXPECT_EQ(parse_rfc3339("2026-12-17t14:04:22.25z"), at(2026, 12, 17, 14, 4, 22, 250'000));
  EXPECT_EQ(parse_rfc3339("2026-12-17T10:04:22-04:00"), at(2026, 12, 17, 14, 4, 22));
  for (const char* bad :
       {"2026-12-17", "2026-02-30T00:00:00Z", "2026-12-17T14:04:22", "2026-12-17T24:00:00Z",
        "2026-12-17T14:04:22.Z", "2026-12-17T14:04:22Zx", "26-12-17T14:04:22Z"}) {
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace kalvex::time
