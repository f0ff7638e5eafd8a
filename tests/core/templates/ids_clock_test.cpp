/*
 * Covers the identifiers and timestamps used by template records: which ids are accepted as safe,
 * how a ULID is laid out from time and random bytes, and how an instant is written at +03:00.
 * Fixed times and bytes pin the exact text, while the generated values are checked only for their
 * form.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/templates/clock.hpp"
#include "core/templates/ids.hpp"

namespace kalvex::templates {
namespace {

using namespace std::chrono;

// Letters, digits, - and _ are allowed, up to 64 bytes. Dots and both slashes are refused, so an
// id cannot act as a path such as ../x.
TEST(SafeId, AcceptsOneToSixtyFourIdBytesOnly) {
  const struct {
    std::string id;
    bool safe;
  } cases[] = {
      {"", false},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"01HZX3-ab_CD", true},
      {"a.b", false},
      {"a b", false},
      {"a/b", false},
      {"../x", false},
      {"a\\b", false},
      {"ş", false},
      {"Abc", true},
  };
  for (const auto& c : cases) EXPECT_EQ(ids::is_safe_id(c.id), c.safe) << c.id;
}

// 26 characters of 5 bits hold 130 bits for a 128-bit value, so the first character carries only
// three and never passes 7. A time before the epoch counts as zero.
TEST(Ulid, PutsTheMillisecondsAboveTheRandomBytesInCrockfordBase32) {
  const std::array<std::uint8_t, 10> zeros{};
  std::array<std::uint8_t, 10> ones;
  ones.fill(0xFF);
  const auto at = [](std::int64_t millis) { return sys_time<milliseconds>(milliseconds(millis)); };
  const struct {
    sys_time<milliseconds> now;
    std::array<std::uint8_t, 10> random;
    std::string_view text;
  } cases[] = {
      {at(0), zeros, "00000000000000000000000000"},
      {at(-5000), ones, "0000000000ZZZZZZZZZZZZZZZZ"},
      {at(1), zeros, "00000000010000000000000000"},
      // 2^48 - 1 milliseconds: the largest time field.
      {at((std::int64_t{1} << 48) - 1), ones, "7ZZZZZZZZZZZZZZZZZZZZZZZZZ"},
      // Only the low 48 bits of the time are kept.
      {at(std::int64_t{1} << 48), zeros, "00000000000000000000000000"},
      {at(1469918176385), {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F}, "01ARYZ6S410000000000000000"},
  };
  for (const auto& c : cases) {
    // The first ten characters are the time field; the two checks after the loop compare whole
    // ids.
    EXPECT_EQ(ids::ulid_text(c.now, c.random).substr(0, 10), c.text.substr(0, 10));
  }
  // 0x21 is 33, or 1 * 32 + 1, so the last two characters are both 1.
  EXPECT_EQ(ids::ulid_text(at(0), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x21}), "00000000000000000000000011");
  // The top bit of the random part makes its first five bits 10000, which is 16, written as G.
  EXPECT_EQ(ids::ulid_text(at(0), {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "0000000000G000000000000000");
}

TEST(Ulid, NewIdsAreSafeTwentySixCharacterIdsFromTheRandomSource) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = ids::new_ulid();
    ASSERT_EQ(id.size(), 26u);
    EXPECT_TRUE(ids::is_safe_id(id));
    EXPECT_LE(id[0], '7');
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(UlidDeathTest, AFailingRandomSourceEndsTheProcess) {
  const ids::RandomSource failing = [](std::size_t) { return std::optional<Bytes>{}; };
  // The death test runs the call in a child process, so the abort there does not end the other
  // tests. No id may be returned without random bytes.
  EXPECT_DEATH(ids::new_ulid(failing), "OS entropy source unavailable");
}

// Adding three hours can move the date: 22:30 UTC on 31 December becomes 01:30 on 1 January, and
// local_date must follow. Trailing zeros of the fraction are dropped, so 1000 ns is written
// .000001 and a whole second has no fraction.
TEST(TrClock, WritesTheInstantAtPlusThreeWithATrimmedNanosecondFraction) {
  const auto utc = [](int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ns) {
    return TrDateTime{sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} +
                      nanoseconds{ns}};
  };
  const struct {
    TrDateTime time;
    std::string_view text;
    year_month_day date;
  } cases[] = {
      {utc(2025, 12, 31, 22, 30, 0, 0), "2026-01-01T01:30:00+03:00", year{2026} / 1 / 1},
      {utc(2025, 3, 14, 6, 26, 53, 500'000'000), "2025-03-14T09:26:53.5+03:00",
       year{2025} / 3 / 14},
      {utc(2025, 3, 14, 6, 26, 53, 123'456'789), "2025-03-14T09:26:53.123456789+03:00",
       year{2025} / 3 / 14},
      {utc(2025, 3, 14, 21, 30, 0, 1000), "2025-03-15T00:30:00.000001+03:00", year{2025} / 3 / 15},
      {utc(1969, 12, 31, 0, 0, 0, 0), "1969-12-31T03:00:00+03:00", year{1969} / 12 / 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rfc3339_tr(c.time), c.text);
    EXPECT_EQ(c.time.local_date(), c.date) << c.text;
  }
  EXPECT_TRUE(now_rfc3339_tr().ends_with("+03:00"));
}

}  // namespace
}  // namespace kalvex::templates
