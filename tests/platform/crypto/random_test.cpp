#include "platform/crypto/random.hpp"

#include <gtest/gtest.h>

#include <climits>

namespace kalvex::crypto {
namespace {

TEST(RandomBytes, GivesTheCountAskedFor) {
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{4096}}) {
    const auto bytes = random_bytes(count);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_EQ(bytes->size(), count);
  }
}

// A count the library cannot take in one call is refused before anything is allocated.
TEST(RandomBytes, RefusesACountPastOneRequest) {
  const auto bytes = random_bytes(static_cast<std::size_t>(INT_MAX) + 1);
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error(), "random: 2147483648 bytes are more than one request");
}

}  // namespace
}  // namespace kalvex::crypto
