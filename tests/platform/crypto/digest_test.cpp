#include "platform/crypto/digest.hpp"

#include <gtest/gtest.h>

#include "base/hex.hpp"
#include "tests/platform/crypto/null_provider.hpp"

namespace kalvex::crypto {
namespace {

TEST(Digest, Sha256OfAKnownText) {
  EXPECT_EQ(hex::encode(sha256(as_bytes(std::string_view("abc")))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A library that cannot digest ends the process naming the step, rather than
// reporting an out-of-memory exception or hashing to nothing.
TEST(DigestDeathTest, EndsTheProcessWhenTheLibraryCannotDigest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        testing_support::use_null_provider();
        (void)sha256(as_bytes(std::string_view("abc")));
      },
      "crypto: the library failed in EVP_DigestInit_ex");
}

}  // namespace
}  // namespace kalvex::crypto
