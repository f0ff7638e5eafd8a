#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace kalvex::crypto::testing_support {

// Points the crypto library at a configuration that loads only its null
// provider, so digests and the random source fail. Takes effect only before
// the library's first use in the process, so call it inside a death test
// of the "threadsafe" style (a fresh process).
inline void use_null_provider() {
  const auto conf = std::filesystem::path(::testing::TempDir()) / "openssl-null-provider.cnf";
  std::ofstream(conf) << "openssl_conf = init\n[init]\nproviders = providers\n"
                         "[providers]\nnull = null\n[null]\nactivate = 1\n";
  ::setenv("OPENSSL_CONF", conf.c_str(), 1);
}

}  // namespace kalvex::crypto::testing_support
