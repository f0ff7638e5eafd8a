/*
 * Turns the KALVEX_TEST_ macros, whose values the build has to define, into paths, one function
 * for each program, script or folder; nothing here checks that a path exists.
 */
#include "tests/support/tools.hpp"

namespace kalvex::testing {

const std::filesystem::path& python3() {
  // As in the functions below, the path is built on the first call and lives on until the process
  // ends, so the returned reference may be kept. Being local, it is also ready when another file's
  // static initialiser asks for it.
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

const std::filesystem::path& fakes_dir() {
  static const std::filesystem::path path{KALVEX_TEST_FAKES_DIR};
  return path;
}

const std::filesystem::path& dbus_run_session() {
  static const std::filesystem::path path{KALVEX_TEST_DBUS_RUN_SESSION};
  return path;
}

const std::filesystem::path& dbus_send() {
  static const std::filesystem::path path{KALVEX_TEST_DBUS_SEND};
  return path;
}

const std::filesystem::path& gnome_keyring_daemon() {
  static const std::filesystem::path path{KALVEX_TEST_GNOME_KEYRING_DAEMON};
  return path;
}

const std::filesystem::path& secret_tool() {
  static const std::filesystem::path path{KALVEX_TEST_SECRET_TOOL};
  return path;
}

}  // namespace kalvex::testing
