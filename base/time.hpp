#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalvex::time {

// Microseconds: the range covers every certificate date (to 9999-12-31).
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// The source of "now"; code that depends on the time takes one so that tests
// can set the time instead of waiting for it.
using Clock = std::function<Instant()>;
Instant system_now();
Clock system_clock();

// RFC 3339 in UTC: 2026-12-17T14:04:22Z, with a fraction only when the second
// has one, trailing zeros removed (2026-12-17T14:04:22.5Z). A year outside
// 0..9999 gives "1970-01-01T00:00:00Z".
std::string rfc3339_utc(Instant t);

// Whole Unix seconds, rounded down.
inline std::int64_t unix_seconds(Instant t) {
  return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
}

// The same instant at the fixed offset +03:00, whole seconds:
// 2026-12-17T17:04:22+03:00.
std::string rfc3339_tr(Instant t);

// Always six fractional digits: 2026-12-17T14:04:22.123456Z.
std::string rfc3339_utc_micros(Instant t);

// The same two texts written into a caller's buffer without allocating, so
// that a signal handler can use them; each gives the length written.
inline constexpr std::size_t kRfc3339Max = 27;
std::size_t write_rfc3339_utc(Instant t, std::span<char, kRfc3339Max> out);
std::size_t write_rfc3339_utc_micros(Instant t, std::span<char, kRfc3339Max> out);

// Accepts any RFC 3339 date-time (T or t or space separator, Z or a numeric
// offset, an optional fraction; digits past microseconds are dropped).
std::optional<Instant> parse_rfc3339(std::string_view text);

// Broken-down civil time at a fixed offset from UTC.
struct Civil {
  int year;
  unsigned month, day, hour, minute, second;
  std::uint32_t micros;
};
Civil to_civil(Instant t, std::chrono::minutes offset = std::chrono::minutes{0});

inline constexpr std::chrono::minutes kTurkeyOffset{180};

}  // namespace kalvex::time
