#pragma once

#include <filesystem>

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

}  // namespace kalvex::testing
