#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kalvex::testing {

// The fake module and the library without C_GetFunctionList, as built.
inline std::filesystem::path fake_module_path() { return KALVEX_FAKE_PKCS11; }
inline std::filesystem::path no_function_list_module_path() {
  return KALVEX_FAKE_PKCS11_NO_FUNCTION_LIST;
}

// A copy of the fake module in `dir`: the dynamic loader maps it afresh, so a
// test in this process starts from an uninitialised module.
inline std::filesystem::path fresh_fake_module(const std::filesystem::path& dir) {
  static int counter = 0;
  const auto copy = dir / ("libfake_pkcs11_" + std::to_string(++counter) + ".so");
  std::filesystem::copy_file(fake_module_path(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy;
}

// A copy of the fake module in a folder of its own below /opt, where the
// application accepts a module the user picks (only system folders are);
// removed with the object. error() says why it could not be made.
class FakeModuleInSystemDir {
 public:
  FakeModuleInSystemDir() {
    static int counter = 0;
    dir_ = "/opt/kalvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::error_code error;
    std::filesystem::create_directories(dir_, error);
    if (!error) std::filesystem::copy_file(fake_module_path(), path(), error);
    if (error) error_ = "cannot stage the fake module in " + dir_.string() + ": " + error.message();
  }
  FakeModuleInSystemDir(const FakeModuleInSystemDir&) = delete;
  FakeModuleInSystemDir& operator=(const FakeModuleInSystemDir&) = delete;
  ~FakeModuleInSystemDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path path() const { return dir_ / "libfake_pkcs11.so"; }
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path dir_;
  std::string error_;
};

}  // namespace kalvex::testing
