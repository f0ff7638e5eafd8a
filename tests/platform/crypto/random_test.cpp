#include "platform/crypto/random.hpp"

#include <gtest/gtest.h>

#include "tests/platform/crypto/null_provider.hpp"

namespace kalvex::crypto {
namespace {

TEST(RandomBytes, GivesTheCountAskedFor) {
  for (const std::size_t count : {0, 1, 16, 4096}) EXPECT_EQ(random_bytes(count).size(), count);
}

// Without a random source no caller may go on: the process ends naming the
// step instead of reporting an out-of-memory exception.
TEST(RandomBytesDeathTest, EndsTheProcessWhenTheSourceGivesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testing_support::use_null_provider();
        (void)random_bytes(16);
      },
      "crypto: the library failed in RAND_bytes");
}

}  // namespace
}  // namespace kalvex::crypto
