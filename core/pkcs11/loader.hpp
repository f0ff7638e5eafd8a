#pragma once

#include <filesystem>

#include "core/pkcs11/error.hpp"
#include "core/pkcs11/vendor.hpp"
#include "platform/pkcs11/module.hpp"

namespace kalvex::pkcs11::loader {

// A module opened and initialised in this process. It stays initialised
// until the process ends; C_Finalize is never called.
struct LoadedModule {
  std::filesystem::path path;
  Module context;
  ModuleVendor vendor;
};

// Opens the module and initialises it: C_Initialize with the flags 0,
// CKF_OS_LOCKING_OK, CKF_LIBRARY_CANT_CREATE_OS_THREADS and both in turn, and
// when all four are refused, the legacy C_Initialize(NULL) through a second
// handle, which some older middleware needs. Failure: ModuleLoad.
Result<LoadedModule> try_load(const std::filesystem::path& path, ModuleVendor vendor);

}  // namespace kalvex::pkcs11::loader
