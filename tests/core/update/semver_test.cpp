/*
 * Checks that parse_version accepts only complete version texts and that compare ranks the results
 * consistently. Valid versions sit in one ascending list whose neighbours are compared in both
 * directions, and refused texts sit in a second.
 */
#include "core/update/semver.hpp"

#include <gtest/gtest.h>

namespace kalvex::update {
namespace {

// Each row ranks strictly below the next (the order SemVer 2.0 gives), build
// metadata aside.
TEST(Semver, RanksVersionsInPrecedenceOrder) {
  const std::vector<std::string> ascending = {
      "0.3.1",        "0.3.2-alpha",   "0.3.2-alpha.1", "0.3.2-alpha.beta",
      "0.3.2-beta.2", "0.3.2-beta.11", "0.3.2-rc.1",    "0.3.2",
      "0.3.10",       "0.4.0",         "1.0.0",         "18446744073709551615.0.0",
  };
  // Stops one short of the end because each round also reads element i + 1.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    SCOPED_TRACE(ascending[i] + " < " + ascending[i + 1]);
    const auto lower = parse_version(ascending[i]);
    const auto higher = parse_version(ascending[i + 1]);
    // An ASSERT, since the lines below dereference both results.
    ASSERT_TRUE(lower && higher);
    EXPECT_EQ(compare(*lower, *higher), std::strong_ordering::less);
    EXPECT_EQ(compare(*higher, *lower), std::strong_ordering::greater);
  }
  EXPECT_EQ(compare(*parse_version("0.3.2+build.7"), *parse_version("0.3.2")),
            std::strong_ordering::equal);
  EXPECT_EQ(compare(*parse_version("0.3.2-rc.1+x"), *parse_version("0.3.2-rc.1")),
            std::strong_ordering::equal);
}

TEST(Semver, RefusesWhatIsNotAVersion) {
  // 18446744073709551616 is 2^64, one above the largest number the ascending list accepts, so the
  // overflow must be refused rather than wrapped to 0.
  for (const char* text : {"", "0.3", "0.3.2.1", "v0.3.2", "00.3.2", "0.03.2", " 0.3.2", "0.3.2 ",
                           "0.3.2-", "0.3.2-rc..1", "0.3.2-rc.01", "0.3.2-r_c", "0.3.2+",
                           "0.3.2+a..b", "0.3.-1", "18446744073709551616.0.0", "0.3.x"}) {
    EXPECT_FALSE(parse_version(text)) << text;
  }
  EXPECT_TRUE(parse_version("0.3.2-0a.-x+001"));  // "0a" and "001" are alphanumeric or build
}

}  // namespace
}  // namespace kalvex::update
