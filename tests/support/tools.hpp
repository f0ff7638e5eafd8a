#pragma once

#include <filesystem>

// Where the programs and files the test peers stand on are; found when the
// build was configured.
namespace kalvex::testing {

const std::filesystem::path& python3();
const std::filesystem::path& bash();
const std::filesystem::path& openssl();
const std::filesystem::path& peers_dir();  // the peer scripts
const std::filesystem::path& make_pki_script();
const std::filesystem::path& pki_key_cache();  // keys kept between PKI runs
const std::filesystem::path& fakes_dir();      // tests/fakes
const std::filesystem::path& dbus_run_session();
const std::filesystem::path& dbus_send();
const std::filesystem::path& gnome_keyring_daemon();
const std::filesystem::path& secret_tool();

}  // namespace kalvex::testing
