#pragma once

#include <cstdint>
#include <filesystem>
#include <map>

#include "core/pkcs11/error.hpp"
#include "platform/pkcs11/module.hpp"

namespace kalvex::worker {

// Reads a token's information flags in this process. A module whose flags were
// read stays loaded and initialised for the rest of the process (it is never
// finalised), so a later read finds it initialised.
class PinFlagsReader {
 public:
  pkcs11::Result<std::uint64_t> read(const std::filesystem::path& module, std::uint64_t slot);

 private:
  pkcs11::Result<pkcs11::Module> load(const std::filesystem::path& path) const;
  std::map<std::filesystem::path, pkcs11::Module> loaded_;
};

}  // namespace kalvex::worker
