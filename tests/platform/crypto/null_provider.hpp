#pragma once

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/file.hpp"

namespace kalvex::crypto::testing_support {

// Points the crypto library at a configuration that loads only its null
// provider, so digests and the random source fail. Takes effect only before
// the library's first use in the process, so call it inside a death test
// of the "threadsafe" style (a fresh process). Each process writes a file of
// its own, whole, before the library is pointed at it: death tests running
// side by side must not read a file another one is rewriting.
inline void use_null_provider() {
  constexpr std::string_view kConf =
      "openssl_conf = init\n[init]\nproviders = providers\n"
      "[providers]\nnull = null\n[null]\nactivate = 1\n";
  std::string path =
      (std::filesystem::path(::testing::TempDir()) / "openssl-null-provider-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0) << "mkstemp " << path;
  ::close(fd);
  ASSERT_TRUE(file::write_all(path, as_bytes(kConf))) << "could not write " << path;
  ::setenv("OPENSSL_CONF", path.c_str(), 1);
  // Reading the configuration now lets the file go before the process dies.
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
  ::unlink(path.c_str());
}

}  // namespace kalvex::crypto::testing_support
