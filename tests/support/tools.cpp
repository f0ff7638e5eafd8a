#include "tests/support/tools.hpp"

namespace kalvex::testing {

const std::filesystem::path& python3() {
  static const std::filesystem::path path{KALVEX_TEST_PYTHON3};
  return path;
}

const std::filesystem::path& bash() {
  static const std::filesystem::path path{KALVEX_TEST_BASH};
  return path;
}

const std::filesystem::path& openssl() {
  static const std::filesystem::path path{KALVEX_TEST_OPENSSL};
  return path;
}

const std::filesystem::path& peers_dir() {
  static const std::filesystem::path path{KALVEX_TEST_PEERS_DIR};
  return path;
}

const std::filesystem::path& make_pki_script() {
  static const std::filesystem::path path{KALVEX_TEST_MAKE_PKI};
  return path;
}

const std::filesystem::path& pki_key_cache() {
  static const std::filesystem::path path{KALVEX_TEST_PKI_KEY_CACHE};
  return path;
}

}  // namespace kalvex::testing
