#include "platform/crypto/digest.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "base/hex.hpp"

namespace kalvex::crypto {
namespace {

TEST(Digest, Sha256OfAKnownText) {
  EXPECT_EQ(hex::encode(sha256(as_bytes(std::string_view("abc")))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A crypto library configured without its digests is a broken installation:
// the process ends naming the step, rather than reporting an out-of-memory
// exception or hashing to nothing.
TEST(DigestDeathTest, EndsTheProcessWhenTheLibraryCannotDigest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto conf = std::filesystem::path(testing::TempDir()) / "openssl-null-provider.cnf";
  std::ofstream(conf) << "openssl_conf = init\n[init]\nproviders = providers\n"
                         "[providers]\nnull = null\n[null]\nactivate = 1\n";
  EXPECT_DEATH(
      {
        ::setenv("OPENSSL_CONF", conf.c_str(), 1);
        (void)sha256(as_bytes(std::string_view("abc")));
      },
      "digest: the crypto library failed in EVP_DigestInit_ex");
}

}  // namespace
}  // namespace kalvex::crypto
