/*
 * Converts between microsecond instants and RFC 3339 text. Formatting goes through to_civil, which
 * splits an instant into calendar fields, and then through the put_ helpers, which write at a
 * pointer and return the position after their output so that calls chain; they do not check for
 * room. Parsing moves a Reader through the text from left to right and tests the ranges of the
 * date and time only once the whole text has matched.
 */
#include "base/time.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace kalvex::time {
namespace {

using namespace std::chrono;

// The texts are written into fixed buffers by hand: no allocation and no
// locale, so a signal handler may write them too.

// `value` as exactly `width` digits; gives the position after them.
char* put_digits(char* out, unsigned long value, int width) {
  // Filling from the right gives leading zeros, so 7 at width 2 becomes "07"; a value with more
  // digits than `width` would silently lose its high ones.
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

char* put_text(char* out, std::string_view text) {
  return std::copy(text.begin(), text.end(), out);
}

// "2026-12-17T14:04:22", 19 characters.
char* put_date_time(char* out, const Civil& c) {
  out = put_digits(out, static_cast<unsigned long>(c.year), 4);
  *out++ = '-';
  out = put_digits(out, c.month, 2);
  *out++ = '-';
  out = put_digits(out, c.day, 2);
  *out++ = 'T';
  out = put_digits(out, c.hour, 2);
  *out++ = ':';
  out = put_digits(out, c.minute, 2);
  *out++ = ':';
  return put_digits(out, c.second, 2);
}

// ".5" for 500000 microseconds; nothing for none.
char* put_fraction_trimmed(char* out, std::uint32_t micros) {
  // Without this return the loop below would never end, since 0 % 10 stays 0.
  if (micros == 0) return out;
  int width = 6;
  // Each dropped zero takes one place off the width, which keeps the zeros in front: 50000 ends as
  // 5 at width 2, written ".05".
  for (; micros % 10 == 0; micros /= 10) --width;
  *out++ = '.';
  return put_digits(out, micros, width);
}

bool year_in_range(const Civil& c) { return c.year >= 0 && c.year <= 9999; }

// A small cursor over the text being parsed.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;

  // Takes exactly `count` digits or none: `pos` moves only on success.
  std::optional<int> digits(std::size_t count) {
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text[pos + i];
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
  }

  bool literal(char c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }

  bool one_of(std::string_view set) {
    if (pos < text.size() && set.find(text[pos]) != std::string_view::npos) {
      ++pos;
      return true;
    }
    return false;
  }
};

}  // namespace

Instant system_now() { return time_point_cast<microseconds>(system_clock::now()); }

Clock system_clock() { return system_now; }

Civil to_civil(Instant t, minutes offset) {
  const Instant local = t + offset;
  // floor rounds towards the past, so the time of day stays non-negative before 1970: -1
  // microsecond is 1969-12-31 at 23:59:59.999999, where truncation would give day 0 and a negative
  // remainder.
  const auto day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> hms{local - day};
  return Civil{static_cast<int>(ymd.year()),
               static_cast<unsigned>(ymd.month()),
               static_cast<unsigned>(ymd.day()),
               static_cast<unsigned>(hms.hours().count()),
               static_cast<unsigned>(hms.minutes().count()),
               static_cast<unsigned>(hms.seconds().count()),
               static_cast<std::uint32_t>(hms.subseconds().count())};
}

// The longest result is 19 characters of date and time, a point, six digits and Z, which is
// exactly kRfc3339Max; no terminating null is written.
std::size_t write_rfc3339_utc(Instant t, std::span<char, kRfc3339Max> out) {
  const Civil c = to_civil(t);
  char* end = year_in_range(c) ? put_fraction_trimmed(put_date_time(out.data(), c), c.micros)
                               : put_text(out.data(), "1970-01-01T00:00:00");
  *end++ = 'Z';
  return static_cast<std::size_t>(end - out.data());
}

std::size_t write_rfc3339_utc_micros(Instant t, std::span<char, kRfc3339Max> out) {
  const Civil c = to_civil(t);
  if (!year_in_range(c)) {
    return static_cast<std::size_t>(put_text(out.data(), "1970-01-01T00:00:00.000000Z") -
                                    out.data());
  }
  char* end = put_date_time(out.data(), c);
  *end++ = '.';
  end = put_digits(end, c.micros, 6);
  *end++ = 'Z';
  return static_cast<std::size_t>(end - out.data());
}

std::string rfc3339_utc(Instant t) {
  std::array<char, kRfc3339Max> buffer;
  return std::string(buffer.data(), write_rfc3339_utc(t, buffer));
}

std::string rfc3339_utc_micros(Instant t) {
  std::array<char, kRfc3339Max> buffer;
  return std::string(buffer.data(), write_rfc3339_utc_micros(t, buffer));
}

std::string rfc3339_tr(Instant t) {
  const Civil c = to_civil(t, kTurkeyOffset);
  // The year is tested after the shift, so an instant late on 9999-12-31 in UTC falls back here
  // though rfc3339_utc still prints it.
  if (!year_in_range(c)) return "1970-01-01T03:00:00+03:00";
  std::array<char, kRfc3339Max> buffer;
  char* end = put_text(put_date_time(buffer.data(), c), "+03:00");
  return std::string(buffer.data(), end);
}

std::optional<Instant> parse_rfc3339(std::string_view text) {
  Reader r{text};
  const auto y = r.digits(4);
  if (!y || !r.literal('-')) return std::nullopt;
  const auto mo = r.digits(2);
  if (!mo || !r.literal('-')) return std::nullopt;
  const auto d = r.digits(2);
  if (!d || !r.one_of("Tt ")) return std::nullopt;
  const auto h = r.digits(2);
  if (!h || !r.literal(':')) return std::nullopt;
  const auto mi = r.digits(2);
  if (!mi || !r.literal(':')) return std::nullopt;
  const auto s = r.digits(2);
  if (!s) return std::nullopt;

  std::int64_t micros = 0;
  if (r.literal('.')) {
    std::size_t count = 0;
    while (r.pos < text.size() && std::isdigit(static_cast<unsigned char>(text[r.pos]))) {
      // Digits past the sixth are consumed but not added, which also keeps `micros` from
      // overflowing; ".5" reads 5 and the padding below makes it 500000.
      if (count < 6) micros = micros * 10 + (text[r.pos] - '0');
      ++count;
      ++r.pos;
    }
    if (count == 0) return std::nullopt;
    for (std::size_t k = count; k < 6; ++k) micros *= 10;
  }

  minutes offset{0};
  if (!r.one_of("Zz")) {
    // The sign has to be read before one_of moves past it.
    const bool negative = r.pos < text.size() && text[r.pos] == '-';
    if (!r.one_of("+-")) return std::nullopt;
    const auto oh = r.digits(2);
    if (!oh || !r.literal(':')) return std::nullopt;
    const auto om = r.digits(2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    offset = minutes{*oh * 60 + *om} * (negative ? -1 : 1);
  }
  if (r.pos != text.size()) return std::nullopt;

  const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)},
                           day{static_cast<unsigned>(*d)}};
  // Second 60, a leap second, is accepted and carries over in the sum: 23:59:60 becomes 00:00:00
  // of the next day.
  if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;
  // Local time minus its offset is UTC: 14:05 at +03:00 (180 minutes) gives 11:05.
  return Instant{sys_days{ymd}} + hours{*h} + minutes{*mi} + seconds{*s} + microseconds{micros} -
         offset;
}

}  // namespace kalvex::time
